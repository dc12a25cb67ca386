local N = 1000
function run()
  local a = {}
  local seed = 12345
  for i = 0, N - 1 do
    seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
    a[i + 1] = (seed >> 16) & 0x7FFF
  end
  for i = 1, N - 1 do
    local key = a[i + 1]
    local j = i - 1
    while j >= 0 and a[j + 1] > key do
      a[j + 2] = a[j + 1]
      j = j - 1
    end
    a[j + 2] = key
  end
  local result = 0
  for i = 0, N - 1 do result = (result * 31 + a[i + 1]) & 0xFFFFFFFF end
  return result
end
