-- Drives Ardour's headless Lua session tool (ardour7-lua) for ArdourSessionTest.
-- One phase per run, chosen by WENDREL_PHASE; every finding goes to the file named
-- by WENDREL_RESULTS, one line each, flushed at once so that a crash while Ardour
-- tears down loses nothing:
--   create:  three tracks, each with a silent region of WENDREL_LENGTH samples
--            whose files the test then overwrites with speech
--            ("source <track> <channel> <path>").
--   process: bounces each track dry, inserts the plug-in, bounces it in Precise,
--            then sets "Amount" and "Latency Mode" through Ardour and saves
--            ("bounce <track> <label> <channel> <path>", "latency <track> <samples>").
--   reopen:  reloads the saved session, reports the plug-in's parameters and
--            latency and bounces each track again (label "live").
-- Each phase ends with "ok <phase>".

local phase = assert (os.getenv ("WENDREL_PHASE"), "WENDREL_PHASE")
local sessionDir = assert (os.getenv ("WENDREL_SESSION_DIR"), "WENDREL_SESSION_DIR")
local length = assert (tonumber (os.getenv ("WENDREL_LENGTH")), "WENDREL_LENGTH")
local results = assert (io.open (assert (os.getenv ("WENDREL_RESULTS"), "WENDREL_RESULTS"), "a"))

local sessionName = "wendrel"
local pluginName = "Wendrel De-Esser"
local amountValue = 0.8 -- normalised: 120 %

-- name, input channels, strict I/O
local tracks = {
    { "monoStrict", 1, true },
    { "monoFlexible", 1, false },
    { "stereo", 2, true },
}

local function report (...)
    results:write (table.concat ({ ... }, " "), "\n")
    results:flush()
end

local function startEngine()
    local backend = assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
    backend:set_device_name ("Silence")
    backend:set_sample_rate (48000)
    backend:set_buffer_size (512)
    assert (AudioEngine:start (false) == 0, "the dummy backend did not start")
end

local function bounce (track, label)
    local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo(), track:main_outs(), false,
                                       track:name() .. "-" .. label)
    assert (not region:isnil(), "bounce failed on " .. track:name())
    local audio = region:to_audioregion()
    for c = 0, audio:n_channels() - 1 do
        report ("bounce", track:name(), label, c, region:source (c):to_filesource():path())
    end
    return region
end

local function pluginOf (route)
    local proc = route:nth_plugin (0)
    assert (not proc:isnil(), "no plug-in on " .. route:name())
    return proc
end

local function parameterIndex (proc, label)
    local plug = proc:to_insert():plugin (0)
    local n = 0
    for j = 0, plug:parameter_count() - 1 do
        if plug:parameter_is_control (j) and plug:parameter_is_input (j) then
            if plug:parameter_label (j) == label then
                return n
            end
            n = n + 1
        end
    end
    error ("no parameter " .. label)
end

local function eachTrack (f)
    for _, spec in ipairs (tracks) do
        local route = Session:route_by_name (spec[1])
        assert (not route:isnil(), "no track " .. spec[1])
        f (route, route:to_track(), spec)
    end
end

startEngine()

if phase == "create" then
    assert (create_session (sessionDir, sessionName, 48000), "could not create the session")
    for _, spec in ipairs (tracks) do
        local track = Session:new_audio_track (spec[2], 2, nil, 1, spec[1], ARDOUR.PresentationInfo.max_order,
                                               ARDOUR.TrackMode.Normal, true):front()
        track:set_strict_io (spec[3])
        -- Lua cannot import files here: bounce silence and let the test fill its files.
        local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo(), track:main_outs(), false,
                                           spec[1] .. "-source")
        assert (not region:isnil(), "bounce failed on " .. spec[1])
        track:playlist():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)
        for c = 0, region:to_audioregion():n_channels() - 1 do
            report ("source", spec[1], c, region:source (c):to_filesource():path())
        end
    end
    Session:save_state ("", false, false, false, false, false)

elseif phase == "process" then
    assert (load_session (sessionDir, sessionName), "could not load the session")
    eachTrack (function (route, track, spec)
        report ("strict", spec[1], tostring (route:strict_io()))
        bounce (track, "dry")
        local proc = ARDOUR.LuaAPI.new_plugin (Session, pluginName, ARDOUR.PluginType.VST3, "")
        assert (not proc:isnil(), "Ardour did not find " .. pluginName)
        assert (route:add_processor_by_index (proc, 0, nil, true) == 0, "could not insert the plug-in")
        local insert = proc:to_insert()
        report ("streams", spec[1], insert:input_streams():n_audio(), insert:output_streams():n_audio())
        report ("latency", spec[1], "precise", proc:signal_latency())
        bounce (track, "precise")
        ARDOUR.LuaAPI.set_processor_param (proc, parameterIndex (proc, "Amount"), amountValue)
        ARDOUR.LuaAPI.set_processor_param (proc, parameterIndex (proc, "Latency Mode"), 1.0)
    end)
    -- Ardour hands parameter changes to a VST3 in its next process calls; the state
    -- saved before those would still hold the old values.
    assert (ARDOUR.LuaAPI.wait_for_process_callback (16, 10000), "the engine stopped processing")
    Session:save_state ("", false, false, false, false, false)

elseif phase == "reopen" then
    assert (load_session (sessionDir, sessionName), "could not load the session")
    eachTrack (function (route, track, spec)
        local proc = pluginOf (route)
        for _, label in ipairs ({ "Amount", "Latency Mode" }) do
            report ("param", spec[1], label:gsub (" ", ""),
                    string.format ("%.6f", ARDOUR.LuaAPI.get_processor_param (proc, parameterIndex (proc, label), true)))
        end
        report ("latency", spec[1], "live", proc:signal_latency())
        bounce (track, "live")
    end)

else
    error ("unknown phase " .. phase)
end

report ("ok", phase)
results:close()
