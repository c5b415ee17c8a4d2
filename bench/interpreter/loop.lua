-- The benchmark's loop in Lua 5.4; prints nanoseconds per loop iteration.
local LOOPS = 100000
local REPEAT = tonumber(arg and arg[1]) or 20
local function run()
  local i, x, s, t, n = 0, 0.0, "AB", "", 0
  while true do
    i = i + 1
    x = x + i * 2.5
    t = s .. "X"
    if t == "ABX" then n = n + 1 end
    if not (i < LOOPS) then break end
  end
  assert(n == LOOPS)
  return x
end
run()
local best = math.huge
for _ = 1, REPEAT do
  local t0 = os.clock()
  run()
  local dt = os.clock() - t0
  if dt < best then best = dt end
end
print(string.format("%.3f", best * 1e9 / LOOPS))
