local N = 30000
function run()
  local composite = {}
  local result = 0
  for _ = 1, 12 do
    for i = 0, N - 1 do composite[i] = 0 end
    for i = 2, N - 1 do
      if composite[i] == 0 then
        result = result + 1
        if i <= N // i then
          local j = i * i
          while j < N do
            composite[j] = 1
            j = j + i
          end
        end
      end
    end
  end
  return result
end
