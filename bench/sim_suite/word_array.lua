function run()
  local counts = {}
  for i = 0, 255 do counts[i] = 0 end
  local seed = 1
  for _ = 1, 600000 do
    seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
    local k = (seed >> 16) & 255
    counts[k] = counts[k] + 1
  end
  local result = 0
  for i = 0, 255 do result = result + counts[i] * i end
  return result
end
