-- The album over a folder: the shell runs this script with the photo folder and the
-- output folder. It drives the album service as the album panel does (the scanner
-- mode), walks the current item through the list, and writes every texture, every
-- whole picture and a contact sheet for a person to look at.

local folder, out_dir = arg[1], arg[2]
if not folder or not out_dir then
  error("usage: album.lua PHOTO_FOLDER OUT_DIR")
end
-- A line at a time also into a pipe, so that a reader sees the walk as it goes.
io.stdout:setvbuf("line")
local t_job = shell.now_ms()

-- One run per root at a time: a second run would point the scanner at its own folder
-- and take the first run's items away. Nothing of the root is touched before this.
local held, why_not_held = shell.hold_root()
if not held then
  io.stderr:write(why_not_held, "\n")
  shell.set_exit_status(3)
  return
end

local WAIT_FOR_LIST_MS = 60000
local WAIT_FOR_PICTURE_MS = 20000
local WAIT_SLICE_MS = 50
local CACHE_ENTRIES = 94 -- the shared image cache's
local WINDOW_ITEMS = 13 -- the decode thread's window around the current item
local SHEET_COLUMNS = 6
local SHEET_BOX = 256

local function basename(path)
  return (path:gsub("\\", "/"):match("([^/]*)$"))
end

-- The item's part of its output files' names: its file name without the extension,
-- each '/' and control character replaced; letters beyond ASCII stay (UTF-8).
local function output_name(name)
  local stem = name:match("^(.+)%.[^.]*$") or name
  return (stem:gsub("[%c/]", "_"))
end

local function elapsed(since)
  return shell.now_ms() - since
end

-- The first file that cannot be written ends the job, said once: what and why.
local write_failure
local function written(path, ok, why)
  if not ok and not write_failure then
    write_failure = path .. (why and (": " .. why) or "")
    io.stderr:write(string.format("cannot write %s; the job stops\n", write_failure))
    shell.set_exit_status(1)
  end
  return ok
end

require "vistorel_svc"
local log_path = out_dir .. "/debug.log"
if not written(log_path, shell.log_to_file(log_path)) then return end

-- The files the job writes into OUT_DIR are listed in its manifest there, one path a
-- line relative to OUT_DIR, each before it is written, so that the next run removes
-- them, also after a run cut short, and nothing else: a rerun leaves only what it
-- wrote itself beside a person's own files.
local manifest_path = out_dir .. "/.album-files"
local function is_job_file(name)
  return name:match("^textures/[^/]+%.png$") or name:match("^full/[^/]+%.png$") or name == "contact-sheet.png"
end
local earlier = io.open(manifest_path, "r")
if earlier then
  for name in earlier:lines() do
    if is_job_file(name) then os.remove(out_dir .. "/" .. name) end
  end
  earlier:close()
end
local manifest, why_no_manifest = io.open(manifest_path, "w")
-- io.open's message starts with the path.
if not written(manifest_path, manifest, why_no_manifest and why_no_manifest:sub(#manifest_path + 3)) then return end

-- Writes the job's file `name` (relative to OUT_DIR) with write(path), listed first;
-- false when either cannot be written.
local function write_job_file(name, write)
  local listed, why = manifest:write(name, "\n")
  if listed then listed, why = manifest:flush() end
  if not written(manifest_path, listed, why) then return false end
  local path = out_dir .. "/" .. name
  return written(path, write(path))
end

local linked, why_not = shell.scanner_folder(folder)
if not linked then error(why_not) end

local t_start = shell.now_ms()
local run_mark = shell.log_mark()
local album = ZAVVistorel()
local finished = {}     -- item index -> 1 when its picture reached a decode buffer, 0 when not;
                        -- the first window's account
local waiting_for = nil -- what the dispatcher loop runs for: an item index, or "window"
local list_changed = true -- the walk reads the items' names again
local t_first_texture, t_window

-- The items the decode thread holds around item 0 of the list it works on: from Init
-- on a list that an earlier run left, else once the scanner's list is known.
local window

album.OnDBUpdate:Connect(function(value)
  -- A new list: its window is counted anew.
  finished = {}
  window, t_window = nil, nil
  list_changed = true
  shell.stop()
end)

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
-- A person sees the window of the list Init loaded at once, while the scanner looks
-- whether it still stands.
if album:GetImageCount() > 0 then window = math.min(album:GetImageCount(), WINDOW_ITEMS) end

-- The scanner writes the media list and announces it when it changed; a list left by
-- an earlier run is already loaded by Init, and one that still stands is only counted.
local t_list, list_known = shell.now_ms(), false
repeat list_known = shell.run_until_stopped(WAIT_SLICE_MS) or shell.scanner_list_current_count() ~= list_current_before
until list_known or shell.interrupted() or elapsed(t_list) >= WAIT_FOR_LIST_MS
if not list_known and not shell.interrupted() then
  print(string.format("No media list from the scanner within %d s.", WAIT_FOR_LIST_MS / 1000))
end

-- Ends the facade's work before the state goes.
local function close_album()
  album:DeInit()
  album = nil
  collectgarbage("collect")
end

local count = album:GetImageCount()
local found = shell.media_count()
if count == 0 and found == 0 then
  print(string.format("no photos or videos found in %s", folder))
  manifest:close()
  close_album()
  return
end
print(string.format("%d photos and videos in %s", found, folder))
if found > count then
  print(string.format("the album's list holds the first %d of them", count))
end

-- The decode thread fills the window around item 0 first; the walk starts once it
-- holds every picture (or failed it), as a person would first see the album panel.
window = math.min(count, WINDOW_ITEMS)
if not t_window and window_done() then t_window = elapsed(t_start) end
if not t_window then
  waiting_for = "window"
  if not shell.run_until_stopped(WAIT_FOR_PICTURE_MS * 2) and not shell.interrupted() then
    print(string.format("no word from the decode thread on the first %d items within %d s", window,
      WAIT_FOR_PICTURE_MS * 2 / 1000))
  end
  waiting_for = nil
end

local sheet = shell.contact_sheet(SHEET_COLUMNS, SHEET_BOX)
local decoded, failed, failures = 0, 0, {}
local shown = {} -- the files of the items shown

-- The shown items (their files are the keys of `shown`) whose texture an image cache
-- entry of an earlier run served. A decode looks its file up in the cache and, on a
-- hit, uses the entry; an entry this run saved serves the walk's later decodes of the
-- same file, which are no hits of the shared cache. (The service tells what it did
-- only in its log.)
local function hits_from_earlier_runs(shown)
  local saved, served, hits = {}, {}, 0
  local looked_up -- the file of the latest lookup
  for _, line in ipairs(shell.log_lines(run_mark, "GetImageCache \\", "SaveImageCache \\", "Use Cache ")) do
    local lookup, save = line:match("GetImageCache (\\.*)$"), line:match("SaveImageCache (\\.*)$")
    if lookup then
      looked_up = lookup
    elseif save then
      saved[save] = true
    elseif looked_up and shown[looked_up] and not saved[looked_up] and not served[looked_up] then
      served[looked_up] = true
      hits = hits + 1
    end
  end
  return hits
end

-- Why the album could not show a file, as the imaging kit tells when asked again.
local function why_failed(path)
  local _, text = shell.why_not_shown(path)
  return text or "could not be decoded"
end

-- Waits while the decode thread still works for item i, in short slices, and gives its
-- texture once a decode buffer holds it; nil when the decode thread failed the item
-- (the decode thread tries the items beyond its window once and tells nobody when one
-- fails), or no word came in time.
local function wait_for_picture(i)
  local since = shell.now_ms()
  while true do
    local texture = album:GetImage(i)
    if album:IsImageBlank() == 0 then return texture end
    if album:IsImageCorrupt(i) == 1 or shell.interrupted() then return nil end
    if elapsed(since) >= WAIT_FOR_PICTURE_MS then
      print(string.format("[%d] no word from the decode thread within %d s", i, WAIT_FOR_PICTURE_MS / 1000))
      return nil
    end
    waiting_for = i
    shell.run_until_stopped(WAIT_SLICE_MS)
    waiting_for = nil
  end
end

local i = 0
local paths -- the file of item k is paths[k + 1]
-- Ctrl-C or SIGTERM ends the walk after the current item; what was done is written.
while i < album:GetImageCount() and not write_failure and not shell.interrupted() do
  if list_changed then
    list_changed = false
    paths = {}
    for k = 0, album:GetImageCount() - 1 do paths[k + 1] = album:GetImageFilePath(k) end
  end
  local t_item = shell.now_ms()

  album:SetCurrent(i)
  local count_before = album:GetImageCount()
  local texture = wait_for_picture(i)
  local from = "buffer"
  if not texture then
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
  -- A failed item leaves the list, and the next takes its index.
  for _ = 1, dropped do table.remove(paths, i + 1) end

  if texture:GetWidth() > 0 then
    local name = basename(paths[i + 1])
    local stem = string.format("%03d-%s", i, output_name(name))
    local width, height = texture:GetWidth(), texture:GetHeight()
    local video = album:GetImageFileType(i) == 1
    -- A photo's size as the file holds it; a video's own size is not known (the
    -- service reports its thumbnail's).
    local size = not video and string.format("%dx%d", album:GetActualWidth(), album:GetActualHeight())
    if not write_job_file("textures/" .. stem .. ".png", function(path) return shell.write_image(texture, path) end) then
      break
    end
    -- A video's texture holds its whole frame squeezed; a photo's, its class's crop,
    -- whose aspect the whole picture tells below.
    sheet:add(texture, string.format("#%d %s", i, size or "video"), name, album:GetActualWidth() / album:GetActualHeight())
    local line = string.format("[%d] %s: texture %dx%d (%s, %s)", i, name, width, height, from,
      size and "source " .. size or "video")

    if not video then
      -- The whole picture comes at its class's texture size; it is written at the size
      -- the album shows it, so that it looks as it does on the phone.
      local full = album:GetFullImage(i)
      local shown_w, shown_h = album:GetDisplayWidthInAlbum(), album:GetDisplayHeightInAlbum()
      if full:GetWidth() > 0 then
        sheet:set_aspect(album:GetCropWidth() / album:GetCropHeight())
        local write_full = function(path) return shell.write_image(full, path, shown_w, shown_h) end
        if not write_job_file("full/" .. stem .. ".png", write_full) then break end
        -- A picture wider than high lies across the upright screen, turned on its side.
        line = line .. string.format(", whole picture shown %dx%d%s", shown_w, shown_h,
          album:GetRotateToAlbum() ~= 0 and " on its side" or "")
      else
        line = line .. ", no whole picture"
      end
    end
    decoded = decoded + 1
    shown[paths[i + 1]] = true
    print(line .. string.format(", %d ms", elapsed(t_item)))
    i = i + 1
  end
end
local hits = hits_from_earlier_runs(shown)

if not write_failure and sheet:count() > 0 then
  write_job_file("contact-sheet.png", function(path) return sheet:write(path) end)
end
manifest:close()

if not write_failure then
  print("")
  if shell.interrupted() then
    print(string.format("interrupted: the walk stopped with %d items left to show", album:GetImageCount() - i))
    shell.set_exit_status(130)
  end
  print(string.format("items: %d, decoded: %d, failed: %d", count, decoded, failed))
  for _, failure in ipairs(failures) do print("  failed: " .. failure) end
  if t_first_texture then print(string.format("first texture after %d ms", t_first_texture)) end
  if t_window then print(string.format("window of %d textures after %d ms", window, t_window)) end
  print(string.format("image cache hits: %d%s", hits,
    hits > 0 and " (served from the shared image cache, written by earlier runs)" or ""))
  if count > CACHE_ENTRIES then
    print(string.format("the list holds more items than the image cache's %d entries: a second run cannot be served " ..
      "from the cache (a walk in order evicts each entry before its next use)", CACHE_ENTRIES))
  end
  print(string.format("written to %s in %.1f s", out_dir, elapsed(t_job) / 1000))
  if sheet:count() > 0 then print(string.format("contact sheet: %s/contact-sheet.png", out_dir)) end
end
close_album()
