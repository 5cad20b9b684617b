import QtQuick
import QtQuick.Controls.Basic
import Velmora

// Settings: every preference as a row that takes effect at once (no save button), the tray
// meter and start-at-login switches, about and updates, the credits, sharing and support,
// privacy and terms, and the two data deletions.
Item {
    id: page
    objectName: "settings-page"
    property string title: "Settings"

    readonly property SettingsController settings: App.settings
    readonly property real winW: Window.window ? Window.window.width : width
    readonly property real winH: Window.window ? Window.window.height : height
    readonly property var pad: LayoutRules.pagePadding(winW, winH)
    readonly property bool roomy: LayoutRules.isRoomyLayout(winW, winH)
    readonly property bool meterOn: settings ? settings.meterEnabled : false

    SettingsScreenState {
        id: screenState
        page: page
        settings: App.settings
        live: App.live
        history: App.history
        meter: MeterSettingsLink {}
    }
    readonly property alias screenState: screenState

    // ---- Actions ------------------------------------------------------------------------

    // A page over the whole window.
    function openFullPage(file, props) {
        const host = Window.window ? Window.window.contentItem : page
        const comp = Qt.createComponent("qrc:/qt/qml/Velmora/" + file)
        if (comp.status !== Component.Ready) { console.warn(comp.errorString()); return null }
        return comp.createObject(host, props || {})
    }
    function openLogs() { return openFullPage("LogViewerPage.qml") }
    function showLicences() {
        return Credits.showLicences(page).then(function(r) {
            if (r && r.open) page.openFullPage("CreditsPage.qml", { version: r.version })
        })
    }

    // The custom accent dialog; Apply gives the colour back, anything else null.
    property color pickerStart: Theme.defaultAccent
    property color pickerColor: Theme.defaultAccent
    Component {
        id: pickerBody
        // A component made in this file's context; qmllint 6.4 reports any id read across a
        // component's edge (it has no way to declare the binding sound).
        AccentPickerBody {
            startColor: page.pickerStart // qmllint disable unqualified
            onPicked: (c) => page.pickerColor = c // qmllint disable unqualified
        }
    }
    function showAccentPicker(start) {
        pickerStart = start
        pickerColor = start
        return AppDialogs.showAppDialog(page, {
            icon: "pencil",
            title: "Custom accent",
            content: pickerBody,
            actions: [
                { label: "Apply", value: true, primary: true },
                { label: "Cancel", value: false, primary: false }
            ]
        }).then(function(v) { return v === true ? page.pickerColor : null })
    }
    function pickCustomAccent() {
        if (!settings) return
        showAccentPicker(settings.seed).then(function(c) { if (c !== null && page.settings) page.settings.seed = c })
    }

    function confirm(title, message, what) {
        AppDialogs.showConfirmDialog(page, title, message, "Delete", "trash-2", true).then(function(ok) {
            if (ok) screenState.deleteData(what)
        })
    }

    // The keyboard focus moving to a control out of view scrolls it into view, with a little
    // room around it.
    function reveal(item) {
        let inside = false
        for (let p = item; p && !inside; p = p.parent) inside = p === column
        if (!inside || !page.visible) return
        const top = item.mapToItem(column, 0, 0).y + column.y
        const bottom = top + item.height
        const margin = 16
        let y = scroller.contentY
        if (bottom + margin > y + scroller.height) y = bottom + margin - scroller.height
        if (top - margin < y) y = top - margin
        scroller.contentY = Math.max(0, Math.min(y, scroller.contentHeight - scroller.height))
    }
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() { page.reveal(page.Window.window.activeFocusItem) }
    }

    // ---- Layout -------------------------------------------------------------------------

    Flickable {
        id: scroller
        objectName: "settings-scroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + page.pad.top + page.pad.bottom
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            readonly property real available: page.width - page.pad.left - page.pad.right
            width: page.roomy ? Math.min(720, available) : available
            x: page.pad.left + (available - width) / 2
            y: page.pad.top
            spacing: 0

            Text {
                textFormat: Text.PlainText
                objectName: "settings-title"
                width: parent.width
                text: "Settings"
                color: Theme.onSurface
                font: TextFit.styled(Theme.headlineSmall, { scale: TextFit.platformScale })
                bottomPadding: 6
                Accessible.ignored: true
                PageHeading { text: parent.text }
            }

            // Appearance
            SectionTitle { width: parent.width; title: "Appearance" }
            GlassCard {
                id: appearance
                width: parent.width
                implicitHeight: appearanceBody.implicitHeight + topPadding + bottomPadding
                Column {
                    id: appearanceBody
                    width: parent.width
                    spacing: 10
                    Text {
                        textFormat: Text.PlainText
                        objectName: "theme-heading"
                        text: "Theme"
                        color: Theme.onSurface
                        font: TextFit.styled(Theme.titleSmall, { weight: Font.DemiBold, scale: TextFit.platformScale })
                    }
                    ThemeSegments {
                        width: parent.width
                        mode: page.settings ? page.settings.themeMode : Prefs.System
                        onChosen: (m) => { if (page.settings) page.settings.themeMode = m }
                    }
                    Item { width: 1; height: 6 }
                    Text {
                        textFormat: Text.PlainText
                        text: "Accent colour"
                        color: Theme.onSurface
                        font: TextFit.styled(Theme.titleSmall, { weight: Font.DemiBold, scale: TextFit.platformScale })
                    }
                    AccentSwatches {
                        width: parent.width
                        accent: page.settings ? page.settings.seed : Theme.defaultAccent
                        onPresetChosen: (c) => { if (page.settings) page.settings.seed = c }
                        onCustomChosen: page.pickCustomAccent()
                    }
                }
            }

            // Tray meter
            SectionTitle { width: parent.width; title: "Tray meter" }
            GlassCard {
                width: parent.width
                padding: 8
                implicitHeight: meterBody.implicitHeight + 16
                Column {
                    id: meterBody
                    width: parent.width
                    SettingsSwitchRow {
                        objectName: "meter-switch"
                        title: "Show live speed in " + screenState.meterPlace
                        subtitle: screenState.trayShown ? "Keeps measuring with the window closed"
                                                        : "No system tray on this desktop, so closing the window quits"
                        isOn: page.meterOn
                        onSwitched: (on) => screenState.switchMeter(on)
                    }
                    // Grows and shrinks with the meter switch.
                    Item {
                        objectName: "meter-options"
                        width: parent.width
                        height: page.meterOn ? meterOptions.implicitHeight : 0
                        visible: height > 0
                        clip: true
                        Behavior on height { NumberAnimation { duration: Theme.stateChangeMs; easing.type: Easing.OutCubic } }
                        Column {
                            id: meterOptions
                            width: parent.width
                            ChoiceTile {
                                objectName: "choice-meterBits"
                                title: "Speed unit"
                                value: page.settings ? page.settings.meterBits : false
                                options: [{ value: false, label: "KB/s · MB/s" }, { value: true, label: "Kbps · Mbps" }]
                                choose: function(v) { if (page.settings) page.settings.meterBits = v }
                            }
                            SettingsSwitchRow {
                                objectName: "taskbar-meter"
                                visible: screenState.taskbarSupported
                                readonly property bool wanted: page.settings ? page.settings.taskbarMeter : false
                                title: "Show speed on the taskbar"
                                subtitle: !wanted || screenState.taskbarShown
                                          ? "Download and upload next to the clock, with the app icon"
                                          : "No room on the taskbar right now, so the tray icon shows the speed"
                                isOn: wanted
                                onSwitched: (on) => { if (page.settings) page.settings.taskbarMeter = on }
                            }
                            ChoiceTile {
                                objectName: "choice-iconMode"
                                // The tray shows the app icon while the taskbar meter shows the speed.
                                visible: !(screenState.taskbarSupported && page.settings && page.settings.taskbarMeter
                                           && screenState.taskbarShown)
                                title: "Tray shows"
                                value: page.settings ? page.settings.iconMode : Prefs.Total
                                options: [{ value: Prefs.Total, label: "Total (↓ + ↑)" },
                                          { value: Prefs.Download, label: "Download only" },
                                          { value: Prefs.Upload, label: "Upload only" }]
                                choose: function(v) { if (page.settings) page.settings.iconMode = v }
                            }
                            SettingsSwitchRow {
                                objectName: "launch-at-login"
                                title: "Start with Windows"
                                subtitle: "Start measuring in the tray when you sign in"
                                isOn: screenState.launchAtLogin
                                onSwitched: (on) => screenState.switchLaunchAtLogin(on)
                            }
                        }
                    }
                }
            }

            // Speed test
            SectionTitle { width: parent.width; title: "Speed test" }
            GlassCard {
                width: parent.width
                padding: 8
                implicitHeight: testBody.implicitHeight + 16
                Column {
                    id: testBody
                    width: parent.width
                    ChoiceTile {
                        objectName: "choice-testUnit"
                        title: "Result unit"
                        value: page.settings ? page.settings.testUnit : Prefs.Mbps
                        options: [{ value: Prefs.Mbps, label: "Mbps (megabits)" }, { value: Prefs.Mbs, label: "MB/s (megabytes)" }]
                        choose: function(v) { if (page.settings) page.settings.testUnit = v }
                    }
                    ChoiceTile {
                        objectName: "choice-testSeconds"
                        title: "Test length"
                        value: page.settings ? page.settings.testSeconds : 10
                        options: [{ value: 6, label: "Quick · 6 s per direction" }, { value: 10, label: "Standard · 10 s" },
                                  { value: 15, label: "Extended · 15 s" }]
                        choose: function(v) { if (page.settings) page.settings.testSeconds = v }
                    }
                    SettingsSwitchRow {
                        objectName: "warn-on-mobile"
                        title: "Warn on mobile data"
                        subtitle: "Ask before testing on a mobile broadband connection"
                        isOn: page.settings ? page.settings.warnOnMobile : true
                        onSwitched: (on) => { if (page.settings) page.settings.warnOnMobile = on }
                    }
                }
            }

            // About & updates
            SectionTitle { width: parent.width; title: "About & updates" }
            UpdateSection { width: parent.width }
            Item { width: 1; height: 10 }
            GlassCard {
                width: parent.width
                padding: 8
                implicitHeight: licencesRow.implicitHeight + 16
                SettingsRow {
                    id: licencesRow
                    objectName: "licences"
                    iconName: "file-text"
                    title: "Open-source licences"
                    subtitle: "Credits for the software Velmora is built with"
                    onActivated: page.showLicences()
                }
            }

            ShareDonateSection { width: parent.width }
            SupportSection { width: parent.width; onOpenLogs: page.openLogs() }

            // Privacy
            SectionTitle { width: parent.width; title: "Privacy" }
            GlassCard {
                width: parent.width
                padding: 8
                implicitHeight: privacyBody.implicitHeight + 16
                Column {
                    id: privacyBody
                    width: parent.width
                    SettingsRow {
                        objectName: "privacy-policy"
                        iconName: "shield"
                        title: "Privacy policy"
                        trailingIcon: "external-link"
                        onActivated: screenState.openSitePage("/privacy/")
                    }
                    SettingsRow {
                        objectName: "terms"
                        iconName: "scale"
                        title: "Terms of use"
                        trailingIcon: "external-link"
                        onActivated: screenState.openSitePage("/terms/")
                    }
                }
            }

            // Data
            SectionTitle { width: parent.width; title: "Data" }
            GlassCard {
                width: parent.width
                padding: 8
                implicitHeight: dataBody.implicitHeight + 16
                Column {
                    id: dataBody
                    width: parent.width
                    SettingsRow {
                        objectName: "clear-history"
                        iconName: "history"
                        title: "Clear speed test history"
                        destructive: true
                        trailingIcon: ""
                        onActivated: page.confirm("Clear speed test history?", "All saved test results will be deleted.", "history")
                    }
                    SettingsRow {
                        objectName: "reset-usage"
                        iconName: "trash-2"
                        title: "Reset data usage stats"
                        destructive: true
                        trailingIcon: ""
                        onActivated: page.confirm("Reset data usage?", "All daily data usage records will be deleted.", "usage")
                    }
                }
            }

            // Footer
            Item { width: 1; height: 24 }
            Text {
                textFormat: Text.PlainText
                objectName: "settings-footer"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Your speed tests and usage stay on your device · Speed tests powered by Cloudflare"
                color: Theme.onSurfaceVariant
                font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
            }
            Item { width: 1; height: 4 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "© " + new Date().getFullYear() + " "
                    color: Theme.onSurfaceVariant
                    font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
                }
                CompanyLink { anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: ". All rights reserved."
                    color: Theme.onSurfaceVariant
                    font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
                }
            }
        }
    }

    // tools/screenshot can ask for the picker, the log viewer or the credits at start.
    Timer {
        interval: 400
        running: SettingsRules.devOpen() !== ""
        onTriggered: {
            const what = SettingsRules.devOpen()
            if (what === "accent") page.showAccentPicker(page.settings ? page.settings.seed : Theme.defaultAccent)
            else if (what === "logs") page.openLogs()
            else if (what === "licences") page.showLicences()
            else if (what === "middle") scroller.contentY = (scroller.contentHeight - scroller.height) / 2
            else if (what === "bottom") scroller.contentY = scroller.contentHeight - scroller.height
        }
    }
}
