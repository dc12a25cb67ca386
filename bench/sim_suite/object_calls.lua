local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({count = 0}, Counter) end
function Counter:bump(n) self.count = self.count + n return self.count end
function Counter:get() return self.count end
function run()
  local single = Counter.new()
  local counters = {}
  for k = 0, 3 do counters[k] = Counter.new() end
  for i = 1, 200000 do
    single:bump(i & 7)
    counters[i & 3]:bump(1)
  end
  return single:get() + counters[0]:get() + counters[1]:get() * 10 + counters[2]:get() * 100 + counters[3]:get() * 1000
end
