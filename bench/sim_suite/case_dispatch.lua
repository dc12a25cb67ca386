function run()
  local acc = 0
  for i = 1, 1000000 do
    local k = i % 6
    if k == 0 then acc = acc + i
    elseif k == 1 then acc = acc + 3
    elseif k == 2 then acc = acc ~ i
    elseif k == 3 then acc = acc >> 1
    elseif k == 4 then acc = acc + 7
    else acc = acc & 0xFFFFF
    end
  end
  return acc
end
