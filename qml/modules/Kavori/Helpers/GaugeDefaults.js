.pragma library
.import Kavori.UIComponents 1.0 as UI
// Gauge templates kept in the configuration, one per gauge type, under defaultsPath.

var defaultsPath = "screens.gaugeDefaults"

function sizes() {
    const t = UI.Enums.GaugeType
    const s = {}
    s[t.Value] = [160, 48]; s[t.Text] = [200, 40]; s[t.Time] = [180, 48]; s[t.Bar] = [40, 200]
    s[t.Dial] = [200, 200]; s[t.Image] = [200, 200]; s[t.CroppedImage] = [200, 100]
    s[t.CroppedCircularImage] = [200, 200]; s[t.ColourFade] = [100, 100]; s[t.MultiImage] = [100, 100]
    s[t.Status] = [160, 40]; s[t.LayerGroup] = [400, 300]; s[t.Panel] = [300, 200]; s[t.ArcTrack] = [200, 200]
    s[t.LinearScale] = [60, 200]; s[t.RadialScale] = [220, 220]; s[t.Lamp] = [48, 48]; s[t.Camera] = [320, 240]
    return s
}

function configName(type) {
    const t = UI.Enums.GaugeType
    const names = {}
    names[t.Value] = "valueConfig"; names[t.Text] = "textConfig"; names[t.Time] = "timeConfig"
    names[t.Bar] = "barConfig"; names[t.Dial] = "dialConfig"; names[t.Image] = "imageConfig"
    names[t.CroppedImage] = "croppedImageConfig"; names[t.CroppedCircularImage] = "croppedCircularImageConfig"
    names[t.ColourFade] = "colourFadeConfig"; names[t.MultiImage] = "multiImageConfig"
    names[t.Status] = "statusConfig"; names[t.LayerGroup] = "layerGroupConfig"; names[t.Panel] = "panelConfig"
    names[t.ArcTrack] = "arcTrackConfig"; names[t.LinearScale] = "linearScaleConfig"
    names[t.RadialScale] = "radialScaleConfig"; names[t.Lamp] = "lampConfig"; names[t.Camera] = "cameraConfig"
    return names[type]
}

function configObject(type) {
    const t = UI.Enums.GaugeType
    switch (type) {
    case t.Value:
        return { colour: "#FFFFFF", decimalPlaces: 1, pixelSize: 36, horizAlign: 1, vertAlign: 1,
                 lowColour: "#4488FF", lowColourThreshold: -1e9, highColour: "#FF4444",
                 highColourThreshold: 1e9, font: "" }
    case t.Text:
        return { colour: "#FFFFFF", text: "Text", pixelSize: 28, horizAlign: 0, vertAlign: 1, font: "",
                 forceForegroundRender: false }
    case t.Bar:
        return { minValue: 0, maxValue: 100, colour: "#00CC66", direction: 2, invert: false, colourType: 0,
                 midLowerValue: 30, midUpperValue: 70, minColour: "#4488FF", midColour: "#00CC66",
                 maxColour: "#FF4444" }
    case t.Dial:
        return { fileName: "", minValue: 0, maxValue: 100, minAngle: -135, maxAngle: 135, pivotX: 100,
                 pivotY: 100, direction: 0, mappingType: 0 }
    }
    return {}
}

function factoryDefaults(type) {
    const size = sizes()[type]
    const known = size !== undefined
    const g = { type: known ? type : UI.Enums.GaugeType.NoGauge, xPos: 0, yPos: 0,
                w: known ? size[0] : 200, h: known ? size[1] : 200, zLayer: 0, opacity: 100, testValue: 0,
                testValueMin: 0, testValueMax: 100, filterTimeMs: 0, channelId: 0, unitsId: 0 }
    if (known)
        g[configName(type)] = configObject(type)
    return g
}

function flatten(object, prefix) {
    const out = {}
    const walk = (o, p) => {
        for (const key in o) {
            const v = o[key]
            const path = p ? p + "." + key : key
            if (Array.isArray(v))
                continue
            if (v !== null && typeof v === "object")
                walk(v, path)
            else
                out[path] = v
        }
    }
    walk(object, prefix || "")
    return out
}

function findDefaultIndex(config, type) {
    if (!config || typeof config.size !== "function")
        return -1
    const n = config.size(defaultsPath)
    if (!(n >= 0))
        return -1
    for (let i = 0; i < n; ++i) {
        if (Number(config.read(defaultsPath + "[" + i + "].type")) === type)
            return i
    }
    return -1
}

function defaultPathForType(config, type) {
    const i = findDefaultIndex(config, type)
    return i < 0 ? "" : defaultsPath + "[" + i + "]"
}

function appendTemplate(config, context, cmds, type) {
    config.modify(context, cmds.append, defaultsPath, { type: type })
    const path = defaultsPath + "[-1]"
    const flat = flatten(factoryDefaults(type))
    for (const key in flat)
        config.modify(context, cmds.edit, path + "." + key, flat[key])
}

function seedDefault(config, context, cmds, type) {
    if (findDefaultIndex(config, type) < 0)
        appendTemplate(config, context, cmds, type)
    const path = defaultPathForType(config, type)
    return path !== "" ? path : defaultsPath + "[" + (config.size(defaultsPath) - 1) + "]"
}

function resetDefaultToFactory(config, context, cmds, type) {
    config.startUndoGroup(context)
    const i = findDefaultIndex(config, type)
    if (i >= 0)
        config.modify(context, cmds.remove, defaultsPath + "[" + i + "]", null)
    appendTemplate(config, context, cmds, type)
    config.endUndoGroup(context)
    return defaultPathForType(config, type)
}

function createGauge(config, context, cmds, listPath, type, x, y, extras) {
    const template = seedDefault(config, context, cmds, type)
    config.startUndoGroup(context)
    config.modify(context, cmds.append, listPath, { type: type })
    const index = config.size(listPath) - 1
    const path = listPath + "[" + index + "]"
    config.modify(context, cmds.overwrite, path, config.read(template))
    config.modify(context, cmds.edit, path + ".xPos", Math.round(x))
    config.modify(context, cmds.edit, path + ".yPos", Math.round(y))
    const ex = extras || {}
    config.modify(context, cmds.edit, path + ".channelId", ex.channelId !== undefined ? ex.channelId : 0)
    for (const key in ex) {
        if (key !== "channelId")
            config.modify(context, cmds.edit, path + "." + key, ex[key])
    }
    config.endUndoGroup(context)
    return index
}

function saveGaugeAsDefault(config, context, cmds, gaugePath) {
    const type = Number(config.read(gaugePath + ".type"))
    config.startUndoGroup(context)
    const old = findDefaultIndex(config, type)
    if (old >= 0)
        config.modify(context, cmds.remove, defaultsPath + "[" + old + "]", null)
    config.modify(context, cmds.append, defaultsPath, { type: type })
    const path = defaultsPath + "[" + (config.size(defaultsPath) - 1) + "]"
    config.modify(context, cmds.overwrite, path, config.read(gaugePath))
    config.modify(context, cmds.edit, path + ".xPos", 0)
    config.modify(context, cmds.edit, path + ".yPos", 0)
    config.modify(context, cmds.edit, path + ".channelId", 0)
    config.modify(context, cmds.edit, path + ".type", type)
    config.endUndoGroup(context)
    return path
}

function creatableTypes() {
    const t = UI.Enums.GaugeType
    return [t.Value, t.Text, t.Time, t.Bar, t.Dial, t.Image, t.CroppedImage, t.CroppedCircularImage,
            t.ColourFade, t.MultiImage, t.Status, t.Panel, t.ArcTrack, t.LinearScale, t.RadialScale, t.Lamp,
            t.Camera, t.LayerGroup]
}
