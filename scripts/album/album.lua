-- The album over a folder: the shell runs this script with the photo folder and the
-- output folder. It drives the album service as the album panel does (the scanner
-- mode), walks the current item through the list, and writes every texture, every
-- whole picture and a contact sheet for a person to look at.

local folder, out_dir = arg[1], arg[2]
if not folder or not out_dir then
  error("usage: album.lua PHOTO_FOLDER OUT_DIR")
end

local WAIT_FOR_LIST_MS = 60000
local WAIT_FOR_PICTURE_MS = 20000
local SHEET_COLUMNS = 6
local SHEET_BOX = 256

local function basename(path)
  return (path:gsub("\\", "/"):match("([^/]*)$"))
end

local function safe_name(name)
  return (name:gsub("[^%w%._%-]", "_"))
end

local function elapsed(since)
  return shell.now_ms() - since
end

require "vistorel_svc"
shell.log_to_file(out_dir .. "/debug.log")
local linked, why_not = shell.scanner_folder(folder)
if not linked then error(why_not) end

local t_start = shell.now_ms()
local run_mark = shell.log_mark()
local album = ZAVVistorel()
local finished = {}     -- item index -> 1 when its picture reached a decode buffer, 0 when not
local waiting_for = nil -- what the dispatcher loop runs for: an item index, or "window"
local list_changed = true -- the walk reads the items' names again
local t_first_texture, t_window

album.OnDBUpdate:Connect(function(value)
  finished = {}
  list_changed = true
  shell.stop()
end)

local window -- the items the decode thread holds around item 0, once the list is known
local function window_done()
  for i = 0, window - 1 do
    if finished[i] == nil then return false end
  end
  return true
end

album.OnFinishDecode:Connect(function(index, has_buffer)
  finished[index] = has_buffer
  if has_buffer == 1 and not t_first_texture then t_first_texture = elapsed(t_start) end
  if window and not t_window and window_done() then
    t_window = elapsed(t_start)
    if waiting_for == "window" then shell.stop() end
  end
  if waiting_for == index then shell.stop() end
end)

local list_current_before = shell.scanner_list_current_count()
album:Init(2)
album:OnRadovNavComplete()

-- The scanner writes the media list and announces it when it changed; a list left by
-- an earlier run is already loaded by Init, and one that still stands is only counted.
local t_list, list_known = shell.now_ms(), false
repeat list_known = shell.run_until_stopped(50) or shell.scanner_list_current_count() ~= list_current_before
until list_known or shell.interrupted() or elapsed(t_list) >= WAIT_FOR_LIST_MS
if not list_known then
  print(string.format("No media list from the scanner within %d s.", WAIT_FOR_LIST_MS / 1000))
end

local count = album:GetImageCount()
print(string.format("%d items in %s", count, folder))

-- The decode thread fills the window around item 0 first; the walk starts once it
-- holds every picture (or failed it), as a person would first see the album panel.
window = math.min(count, 13)
if window_done() then
  t_window = elapsed(t_start)
else
  waiting_for = "window"
  if not shell.run_until_stopped(WAIT_FOR_PICTURE_MS * 2) then
    print(string.format("no word from the decode thread on the first %d items within %d s", window,
      WAIT_FOR_PICTURE_MS * 2 / 1000))
  end
  waiting_for = nil
end

local sheet = shell.contact_sheet(SHEET_COLUMNS, SHEET_BOX)
local decoded, failed, failures = 0, 0, {}

-- Why the kit refused a file, by the name of the result it logged.
local KIT_REASONS = {
  CERR_UNSUPPORTED_IMAGE = "not a picture the album reads",
  CERR_MEMORY_LIMIT_EXCEEDED = "too large for the memory limit",
  CERR_IMAGE_TOO_LARGE = "picture too large",
  CERR_CORRUPT_DATA = "damaged data",
  CERR_FILE_NOT_FOUND = "file not found",
  CERR_IO_ERROR = "read error",
}
local function why_failed(path)
  -- The decode of the file begins with its cache lookup; the kit's results that it
  -- logged, "elog CERR_... source line", follow before the next file's.
  local _, at = shell.log_find(run_mark, "GetImageCache " .. path)
  if at then
    local _, next_file = shell.log_find(at + 1, "GetImageCache ")
    while true do
      local line
      line, at = shell.log_find(at + 1, "elog CERR_")
      if not line or (next_file and at >= next_file) then break end
      local reason = KIT_REASONS[line:match("elog (CERR_[%w_]*) ")]
      if reason then return reason end
    end
  end
  return "could not be decoded"
end

local i = 0
local paths -- the file of item k is paths[k + 1]
while i < album:GetImageCount() do
  if list_changed then
    list_changed = false
    paths = {}
    for k = 0, album:GetImageCount() - 1 do paths[k + 1] = album:GetImageFilePath(k) end
  end
  local t_item = shell.now_ms()

  album:SetCurrent(i)
  if finished[i] == nil then
    waiting_for = i
    if not shell.run_until_stopped(WAIT_FOR_PICTURE_MS) then
      print(string.format("[%d] no word from the decode thread within %d s", i, WAIT_FOR_PICTURE_MS / 1000))
    end
    waiting_for = nil
  end
  local count_before = album:GetImageCount()
  local texture = album:GetImage(i)
  local from = "buffer"
  if album:IsImageBlank() == 1 then
    texture = album:GetThumbnailImage(i)
    from = "decoded at once"
  end
  local dropped = count_before - album:GetImageCount()
  for k = 1, dropped do
    local name, why = basename(paths[i + k]), why_failed(paths[i + k])
    failed = failed + 1
    failures[#failures + 1] = string.format("%s: %s", name, why)
    print(string.format("[%d] %s: skipped (%s)", i, name, why))
  end
  if dropped > 0 then
    -- The items after the dropped ones moved up, their decoded pictures with them.
    local moved = {}
    for k, has_buffer in pairs(finished) do
      if k < i then
        moved[k] = has_buffer
      elseif k >= i + dropped then
        moved[k - dropped] = has_buffer
      end
    end
    finished = moved
    -- A failed item leaves the list, and the next takes its index.
    for _ = 1, dropped do table.remove(paths, i + 1) end
  end

  if texture:GetWidth() > 0 then
    local name = basename(paths[i + 1])
    local stem = string.format("%03d-%s", i, safe_name(name))
    local width, height = texture:GetWidth(), texture:GetHeight()
    local source_w, source_h = album:GetActualWidth(), album:GetActualHeight()
    shell.write_image(texture, out_dir .. "/textures/" .. stem .. ".png")
    sheet:add(texture, string.format("#%d %dx%d", i, source_w, source_h), name)
    local line = string.format("[%d] %s: texture %dx%d (%s, source %dx%d)", i, name, width, height, from, source_w, source_h)

    if album:GetImageFileType(i) ~= 1 then
      -- The whole picture comes at its class's texture size; it is written at the size
      -- the album shows it, so that it looks as it does on the phone.
      local full = album:GetFullImage(i)
      local shown_w, shown_h = album:GetDisplayWidthInAlbum(), album:GetDisplayHeightInAlbum()
      if full:GetWidth() > 0 then
        shell.write_image(full, out_dir .. "/full/" .. stem .. ".png", shown_w, shown_h)
        line = line .. string.format(", whole picture shown %dx%d turned %d", shown_w, shown_h, album:GetRotateToAlbum())
      else
        line = line .. ", no whole picture"
      end
    end
    decoded = decoded + 1
    print(line .. string.format(", %d ms", elapsed(t_item)))
    i = i + 1
  end
end
local hits = shell.log_count(run_mark, "Use Cache")

-- The photo stack of the album panel: the first items laid out as the panel shows them.
local layout = AlbumPathLayout()
local stack = ItemList()
local stacked = math.min(album:GetImageCount(), 6)
for k = 0, stacked - 1 do
  local item = ListItem("photo" .. k)
  item:AddChild(GLESSprite2D("edgeShadowSprit"))
  item:AddChild(GLESSprite2D("WhiteBoard", 256, 256))
  stack:AddItem(item)
end
stack:SetLayout(layout)
stack:UpdateLayout()
for k = 0, stacked - 1 do
  local item = stack:GetItem(k)
  local x, y, z = item:GetPosition()
  local rx, ry, rz = item:GetRotation()
  print(string.format("stack item %d: position (%g, %g, %g) opacity %g rotation (%g, %g, %g) shadow %g", k, x, y, z,
    item:GetOpacity(), rx, ry, rz, item:FindAsset("edgeShadowSprit"):GetAlpha()))
end

if sheet:count() > 0 then
  sheet:write(out_dir .. "/contact-sheet.png")
end

print("")
print(string.format("items: %d, decoded: %d, failed: %d", count, decoded, failed))
for _, failure in ipairs(failures) do print("  failed: " .. failure) end
if t_first_texture then print(string.format("first texture after %d ms", t_first_texture)) end
if t_window then print(string.format("window of %d textures after %d ms", window, t_window)) end
print(string.format("image cache hits: %d%s", hits, hits > 0 and " (served from the shared image cache)" or ""))
print(string.format("written to %s", out_dir))

album:DeInit()
album = nil
collectgarbage("collect")
