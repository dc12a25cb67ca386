function run()
  local sum, count = 0, 0
  for i = 1, 1500 do
    for j = 1, 1500 do
      sum = sum + ((i ~ j) & 15)
      count = count + 1
    end
  end
  return sum + count
end
