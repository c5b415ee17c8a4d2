-- The benchmark's loop in Lua 5.4 with its string library and os.date/os.time; prints
-- nanoseconds per loop iteration.
local LOOPS = 100000
local REPEAT = tonumber(arg and arg[1]) or 10
-- Day 0 of the run time's day numbers, at noon so that no offset moves the day.
local EPOCH = os.time{year = 1899, month = 12, day = 30, hour = 12}
local function run()
  local s, w, base = "the quick brown fox", "   padded text", 36000
  local u, m, p, t, x, y
  for i = 1, LOOPS do
    u = string.upper(s)
    m = string.sub(u, 3, 6)
    p = string.find(u, "QU", 1, true) or 0
    t = string.gsub(w, "^%s+", "")
    local d = EPOCH + (base + i) * 86400
    x = os.date("%Y%m%d", d)
    y = tonumber(os.date("%w", d)) + 1
  end
  assert(x == "22720508" and m == "E QU" and p == 5)
  return y, t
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
