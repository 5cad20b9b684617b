pragma Singleton
import QtQuick

// Stand-in for the app's theme until it is wired in: the default accent's Brand colours,
// the scheme roles the shell uses and the text styles, light or dark.
QtObject {
    id: t
    property string forced: typeof App !== "undefined" && App ? App.forcedTheme : ""
    property bool dark: forced === "light" ? false : true

    // Brand
    readonly property color accent: "#ff6d00"
    readonly property color accent2: "#ffbb29"
    readonly property color download: accent
    readonly property color upload: dark ? "#3ed2f1" : "#11a3c4"
    readonly property color ping: dark ? "#b8b9c9" : "#5e6075"
    readonly property color glass: dark ? Qt.rgba(1, 1, 1, 0.045) : Qt.rgba(1, 1, 1, 0.75)
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    readonly property color fill: "#c25300"
    readonly property color fillEnd: "#c86e00"
    property color onFill
    readonly property color bigFill: "#f66900"
    readonly property color bigFillEnd: "#f98a00"
    property color onBigFill
    readonly property color accentText: dark ? "#ff6d00" : "#b54d00"
    readonly property color downloadText: accentText
    readonly property color uploadText: dark ? "#3ed2f1" : "#0a6e85"

    // Scheme roles
    readonly property color pageSurface: dark ? "#000000" : "#f9f6f3"
    readonly property color surface: dark ? "#000000" : "#fff8f5"
    property color onSurface
    property color onSurfaceVariant
    readonly property color surfaceContainerLow: dark ? "#07070a" : "#fff1eb"
    readonly property color surfaceContainer: dark ? "#0d0d11" : "#fceae2"
    readonly property color surfaceContainerHigh: dark ? "#141418" : "#f6e5dc"
    readonly property color error: dark ? "#ffb4ab" : "#ba1a1a"
    property color onError

    // Text styles: family, pixel size, weight
    readonly property string bodyFamily: "Manrope"
    readonly property string displayFamily: "Outfit"
    function style(name, over) {
        const s = {
            displayLarge: [displayFamily, 57, 400], displayMedium: [displayFamily, 45, 400], displaySmall: [displayFamily, 36, 400],
            headlineLarge: [displayFamily, 32, 700], headlineMedium: [displayFamily, 28, 700], headlineSmall: [displayFamily, 24, 700],
            titleLarge: [displayFamily, 22, 600], titleMedium: [bodyFamily, 16, 500], titleSmall: [bodyFamily, 14, 500],
            bodyLarge: [bodyFamily, 16, 400], bodyMedium: [bodyFamily, 14, 400], bodySmall: [bodyFamily, 12, 400],
            labelLarge: [bodyFamily, 14, 500], labelMedium: [bodyFamily, 12, 500], labelSmall: [bodyFamily, 11, 500]
        }[name]
        const f = { family: s[0], pixelSize: s[1], weight: s[2] }
        if (over) for (const k in over) f[k] = over[k]
        return Qt.font(f)
    }

    // Names that begin with "on" and a capital are assigned here: QML reads a declared value
    // for them as a signal handler.
    Component.onCompleted: {
        t.onFill = Qt.binding(function() { return "#ffffff" })
        t.onBigFill = Qt.binding(function() { return "#ffffff" })
        t.onSurface = Qt.binding(function() { return t.dark ? "#f0dfd7" : "#231a15" })
        t.onSurfaceVariant = Qt.binding(function() { return t.dark ? "#ddc1b3" : "#55433a" })
        t.onError = Qt.binding(function() { return t.dark ? "#690005" : "#ffffff" })
    }
}
