-- The business loop and its parts in Lua 5.4: the same work per iteration as the run time's
-- programs, the same check values printed at the end.
--   lua5.4 loop.lua loop|arith|strings|array|calls LOOPS
local part, loops = arg[1], tonumber(arg[2])
local fmt, upper, sub, find, gsub = string.format, string.upper, string.sub, string.find, string.gsub

local function price(p) return p * 1.25 + 3 end

local function code_of(k)
  return "C" .. gsub(fmt("%4d", k), "^ +", "")
end

local parts = {}

function parts.loop()
  local sums, total, hits, cnt, x, name = {}, 0, 0, 0, 0, ""
  for k = 1, 100 do sums[k] = 0 end
  local function addtotal() total = total + x; cnt = cnt + 1 end
  for i = 1, loops do
    local k = i % 100 + 1
    x = price(i)
    sums[k] = sums[k] + x
    local code = code_of(k)
    name = upper("cust-") .. code .. " " .. sub("ABCDEFGHIJ", i % 10 + 1, i % 10 + 3)
    if (find(name, "C4", 1, true) or 0) > 0 then hits = hits + 1 end
    addtotal()
  end
  return {total, hits, cnt, sums[1], sums[100], name}
end

function parts.arith()
  local total, hits = 0, 0
  for i = 1, loops do
    local k = i % 100 + 1
    local x = i * 1.25 + 3
    total = total + x
    hits = hits + k
  end
  return {total, hits}
end

function parts.strings()
  local hits, name = 0, ""
  for i = 1, loops do
    local k = i % 100 + 1
    local code = code_of(k)
    name = upper("cust-") .. code .. " " .. sub("ABCDEFGHIJ", i % 10 + 1, i % 10 + 3)
    if (find(name, "C4", 1, true) or 0) > 0 then hits = hits + 1 end
  end
  return {hits, name}
end

function parts.array()
  local sums, x = {}, 1.25
  for k = 1, 100 do sums[k] = 0 end
  for i = 1, loops do
    local k = i % 100 + 1
    sums[k] = sums[k] + x
  end
  return {sums[1], sums[100]}
end

function parts.calls()
  local total, cnt, x = 0, 0, 0
  local function addtotal() total = total + x; cnt = cnt + 1 end
  for i = 1, loops do
    x = price(i)
    addtotal()
  end
  return {total, cnt}
end

for _, v in ipairs(parts[part]()) do
  if type(v) == "number" then print(fmt("%.2f", v)) else print(v) end
end
