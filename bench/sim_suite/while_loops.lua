function run()
  local n, steps = 1, 0
  while n < 20000 do
    local x = n
    while x ~= 1 do
      if x & 1 ~= 0 then
        x = 3 * x + 1
      else
        x = x >> 1
      end
      steps = steps + 1
    end
    n = n + 1
  end
  return steps
end
