-- The find loop in Lua 5.4: the records in a table by key, its string library; prints
-- nanoseconds per loop iteration.
local RECORDS, ROUNDS = 10000, 10
local REPEAT = tonumber(arg and arg[1]) or 10
local records = {}
for j = 1, RECORDS do
  local pad = string.rep(" ", 56)
  local text = "a quick brown fox"
  local at = j % 30
  pad = pad:sub(1, at) .. text .. pad:sub(at + #text + 1)
  records[string.format("%8d", j)] = {no = string.format("%8d", j), pad = pad}
end
local function run()
  local n = 0
  for _ = 1, ROUNDS do
    for j = 1, RECORDS do
      local k = string.format("%8d", j)
      local rec = records[k]
      local u = string.upper(rec.pad)
      local p = string.find(u, "QU", 1, true) or 0
      n = n + p
    end
  end
  return n
end
local expected = 0
for j = 1, RECORDS do expected = expected + ((j % 30) + 3) end
assert(run() == expected * ROUNDS)
local best = math.huge
for _ = 1, REPEAT do
  local t0 = os.clock()
  run()
  local dt = os.clock() - t0
  if dt < best then best = dt end
end
print(string.format("%.3f", best * 1e9 / (RECORDS * ROUNDS)))
