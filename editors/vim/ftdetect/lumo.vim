" Lumo and TWAM sources of Vorn. Their text is 8-bit: it is read as Latin-1, as Vorn reads it.
autocmd BufNewFile,BufRead *.lumo setfiletype lumo
autocmd BufReadPre *.lumo let s:lumo_encodings = &fileencodings | set fileencodings=latin1
autocmd BufReadPost *.lumo if exists("s:lumo_encodings") | let &fileencodings = s:lumo_encodings | unlet s:lumo_encodings | endif
