local words = "alpha\0beta\0gamma\0delta\0epsilon\0\0"
function run()
  local total = 0
  for _ = 1, 15000 do
    local p = 1
    while words:byte(p) ~= 0 do
      local e = words:find("\0", p, true)
      local n = e - p
      total = total + n
      if words:sub(p, e - 1) == "gamma" then total = total + 100 end
      p = p + n + 1
    end
  end
  return total
end
