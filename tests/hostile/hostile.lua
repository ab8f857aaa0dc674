-- A hostile script: every method that the class metatables offer, every function of
-- the modules and of the `shell` table, called with values that no argument expects
-- (nil, wrong types, NaN, infinities, +-2^31, huge numbers, empty and 100 KB strings,
-- other classes' objects, the object itself), before Init, after DeInit, twice, from
-- inside event handlers that connect, disconnect and collect the facade while it
-- fires, and on every handed-out object once its owner is collected. Every call is
-- protected; what may not happen is a crash, a hang or a sanitizer's report, and the
-- service's counted bytes end where they started.
--
--   parvelshell hostile.lua SCRATCH
-- SCRATCH is the working folder: every file a call writes goes there. The root holds
-- a photo "\My Documents\My Pictures\photo.jpg" and a media list naming it.

local scratch = assert(arg[1], "usage: hostile.lua SCRATCH_FOLDER")
require "vistorel_svc"
local startBytes = shell.counted_bytes()
local photo = "\\My Documents\\My Pictures\\photo.jpg"
local calls = 0

local function try(f, ...)
  calls = calls + 1
  return pcall(f, ...)
end

local function sortedKeys(t)
  local keys = {}
  for key in pairs(t or {}) do keys[#keys + 1] = key end
  table.sort(keys)
  return keys
end

-- Values with holes: { n = count, ... }.
local function list(...) return { n = select("#", ...), ... } end
local function append(to, from)
  for i = 1, from.n do to[to.n + i] = from[i] end
  to.n = to.n + from.n
  return to
end

local hostile = list(nil, false, true, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, -2 ^ 31, 2 ^ 31 - 1, -2 ^ 31 - 1, 2 ^ 32, 1e300,
                     -1e300, -0.5, 0.5, -1, 40000, "", ("x"):rep(100 * 1024), scratch .. "/hostile.out", photo, {},
                     function() end, coroutine.create(function() end), io.stdout)
for _, value in pairs(debug.getregistry()) do
  if type(value) == "userdata" then append(hostile, list(value)) end
end

-- The classes a script can make: the global constructors of the bound classes.
local constructors = {}
for _, name in ipairs(sortedKeys(_G)) do
  local make = _G[name]
  if type(make) == "function" and name:match("^%u%w*$") then
    local ok, object = pcall(make)
    local meta = ok and type(object) == "userdata" and getmetatable(object)
    if meta and rawget(meta, ".type") == name then constructors[#constructors + 1] = make end
  end
end
assert(#constructors >= 10, "the bound classes' constructors are missing")

local function newObjects()
  local objects = list()
  for _, make in ipairs(constructors) do append(objects, list(make())) end
  return objects
end

-- The methods and attributes of a bound object's class, from its metatable (the
-- class tables are built at the first field access).
local function classOf(object)
  local meta = type(object) == "userdata" and getmetatable(object)
  if not meta or not rawget(meta, ".type") then return nil end
  local _ = object.hostile_probe
  return meta, rawget(meta, ".fn") or {}, rawget(meta, ".get") or {}
end

-- Every method called without an object, on each value, and on the object with each
-- value in each of the first four argument places.
local function hammer(object, pool)
  local meta, methods, getters = classOf(object)
  if not meta then return end
  for _, name in ipairs(sortedKeys(methods)) do
    local method = methods[name]
    try(method)
    for i = 1, pool.n do
      local v = pool[i]
      try(method, v)
      try(method, object, v)
      try(method, object, 0, v)
      try(method, object, 0, 0, v)
      try(method, object, 0, 0, 0, v)
    end
    collectgarbage("step")
  end
  for _, name in ipairs(sortedKeys(getters)) do
    try(function() return object[name] end)
    for i = 1, pool.n do try(function() object[name] = pool[i] end) end
  end
  for i = 1, pool.n do
    try(function() return object[pool[i]] end)
    try(function() object[pool[i]] = 1 end)
  end
  collectgarbage()
end

-- The metamethods called directly, on foreign values and on the object (whose
-- collection this runs early).
local function hammerMetamethods(object, pool)
  local meta = classOf(object)
  if not meta then return end
  for _, key in ipairs({ "__index", "__newindex", "__eq", "__len", "__gc" }) do
    local metamethod = rawget(meta, key)
    if metamethod then
      for i = 1, pool.n do
        try(metamethod, pool[i], pool[i], pool[i])
        try(metamethod, object, pool[i], pool[i])
      end
    end
  end
end

-- Functions that take no object: each value in each of the first four places.
local function hammerFunction(f, pool)
  try(f)
  for i = 1, pool.n do
    local v = pool[i]
    try(f, v)
    try(f, 0, v)
    try(f, 0, 0, v)
    try(f, 0, 0, 0, v)
    try(f, v, v, v, v)
  end
end

-- What objects hand out (members, children, items, events), called as a script
-- would, to be used once their owners are gone: of each owner, one object a class.
local function handedOut(objects)
  local found = list()
  for i = 1, objects.n do
    local object = objects[i]
    local meta, methods, getters = classOf(object)
    if meta then
      local seen = {}
      local function keep(ok, result)
        if ok and classOf(result) and not seen[swig_type(result)] then
          seen[swig_type(result)] = true
          append(found, list(result))
        end
      end
      for _, name in ipairs(sortedKeys(methods)) do
        for _, argument in ipairs({ 0, 1 }) do keep(pcall(methods[name], object, argument, argument)) end
      end
      for _, name in ipairs(sortedKeys(getters)) do keep(pcall(function() return object[name] end)) end
    end
  end
  return found
end

local function hammerAll(objects, pool)
  for i = 1, objects.n do hammer(objects[i], pool) end
end

-- The module functions and the binding's utilities (swig_disown only on what the
-- script does not own: a disowned object would never be destroyed).
local function hammerModuleFunctions(pool)
  for _, name in ipairs({ "ZAVVistorel_GetPlatform", "ZAVVistorel_PhotoItemMultiSampling", "ZAVVistorel_IsPanelHVGA",
                          "swig_type", "swig_equals" }) do
    hammerFunction(assert(_G[name], name), pool)
  end
  for i = 1, hostile.n do try(swig_disown, hostile[i]) end
end

-- The shell's functions. Waits get no number above 1 ms; paths are written below
-- SCRATCH, the working folder.
local function hammerShell(pool)
  local short = list()
  for i = 1, pool.n do
    local v = pool[i]
    if not (tonumber(v) and tonumber(v) > 1) then append(short, list(v)) end
  end
  for _, name in ipairs(sortedKeys(shell)) do
    local f = shell[name]
    if name == "run_for" or name == "run_until_stopped" then
      hammerFunction(f, short)
    else
      hammerFunction(f, pool)
    end
  end
  local image = Image()
  image:LoadMemory(string.char(66, 77, 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1,
                               0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 19, 11, 0, 0, 19, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 255, 0, 0, 0, 255, 0, 0, 0))
  local sheet = shell.contact_sheet()
  for i = 1, pool.n do
    local v = pool[i]
    try(shell.write_image, image, scratch .. "/shell.png", v, 2)
    try(shell.write_image, image, scratch .. "/shell.png", 2, v)
    try(shell.write_image, image, v, v, v)
    try(sheet.add, sheet, image, v, v)
    try(sheet.add, sheet, v, v, v)
    try(sheet.add, v, image)
    try(sheet.count, v)
    try(sheet.write, v, v)
  end
  try(sheet.write, sheet, scratch .. "/sheet.png")
  shell.set_exit_status(0)
end

-- A pool of values: the hostile ones and objects of every class, with those they
-- hand out.
local function poolOf(objects, extra)
  local pool = append(append(list(), hostile), objects)
  if extra then append(pool, extra) end
  return pool
end

-- 1. Every class, and what its objects hand out, before any Init; the module's and
-- the shell's functions.
do
  local objects = newObjects()
  local handed = handedOut(objects)
  local pool = poolOf(objects, handed)
  hammerAll(objects, pool)
  hammerAll(handed, pool)
  hammerModuleFunctions(pool)
  hammerShell(pool)
end
collectgarbage()
collectgarbage()

-- 2. A facade with its list after Init, and after DeInit; then the metamethods of
-- every class.
do
  local objects = newObjects()
  local facade = ZAVVistorel()
  assert(facade:Init(0))
  shell.run_for(20)
  local pool = poolOf(objects, handedOut(list(facade)))
  append(pool, list(facade))
  hammer(facade, pool)
  facade:DeInit()
  facade:DeInit()
  hammer(facade, pool)
  append(objects, list(facade))
  for i = 1, objects.n do hammerMetamethods(objects[i], pool) end
end
collectgarbage()
collectgarbage()

-- 3. Objects given to others (children, items, layouts): the owners used once what
-- they were given is collected, and what they handed out used once they are.
local function giveEachOther(owners, given)
  for i = 1, owners.n do
    local owner = owners[i]
    local _, methods = classOf(owner)
    for _, name in ipairs(sortedKeys(methods)) do
      if name:match("^Add") or name:match("^Set") then
        for j = 1, given.n do try(methods[name], owner, given[j], 0, 0) end
      end
    end
  end
end

do
  local owners = newObjects()
  local facade = ZAVVistorel()
  facade:Init(0)
  append(owners, list(facade))
  local given = newObjects()
  giveEachOther(owners, given)
  giveEachOther(owners, owners)
  local kept = handedOut(owners)
  given = nil
  collectgarbage()
  collectgarbage()
  hammerAll(owners, append(list(nil, 0 / 0, 2 ^ 31, "", {}), kept))
  owners, facade = nil, nil
  collectgarbage()
  collectgarbage()
  hammerAll(kept, poolOf(kept))
end
collectgarbage()
collectgarbage()

-- 4. Event handlers of a facade whose list has a photo: they call the facade with
-- hostile values, disconnect themselves, connect others, and collect the facade
-- during the fire. The facade is a global, so that no handler holds it.
local fires, collectedInFire = 0, false
do
  local pool = poolOf(newObjects())
  for round = 1, 2 do
    hostile_facade = ZAVVistorel()
    local events = { hostile_facade.OnFinishDecode, hostile_facade.OnDBUpdate }
    for _, event in ipairs(events) do
      local function once()
        fires = fires + 1
        event:Disconnect(once)
        event:Connect(function() end)
        if hostile_facade then hammer(hostile_facade, list(0 / 0, 1 / 0, -2 ^ 31 - 1, "", photo, {}, event)) end
      end
      event:Connect(once)
      event:Connect(function()
        fires = fires + 1
        if round == 2 then
          local mark = shell.log_mark()
          hostile_facade = nil
          collectgarbage()
          collectgarbage()
          collectedInFire = collectedInFire or #shell.log_lines(mark, "ZAVVistorel::~ZAVVistorel") == 1
          shell.stop()
        end
      end)
      event:Connect(shell.stop)
      hammer(event, pool)
    end
    hostile_facade:Init(0)
    hostile_facade:OnRadovNavComplete()
    hostile_facade:SetRegDWORDValue(0, "\\Software\\ZAV\\ZAVAlbum", "tickcount", round)
    shell.run_until_stopped(5000)
    shell.run_for(50)
    if hostile_facade then hostile_facade:DeInit() end
    hostile_facade = nil
    events = nil
    collectgarbage()
    collectgarbage()
  end
end
collectgarbage()
collectgarbage()
shell.run_until_idle()

local endBytes = shell.counted_bytes()
print(("hostile: %d calls, %d handler calls; service counted bytes %d at the start, %d at the end"):format(calls,
      fires, startBytes, endBytes))
assert(fires > 0 and collectedInFire, "no event reached a handler, or none collected the facade")
assert(endBytes == startBytes, "the service's counted bytes did not come back")
