import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The speed test page: the ring with its centre, the live figures and chart, the recent
// results while idle, and after a test its ratings and the actions to test again or share.
// `start` is the one way a test begins (GO, "Try again", "Test again", the shell's Ctrl+R).
Item {
    id: page
    property string title: "Speed Test"

    readonly property SpeedTestController test: App.speedTest
    readonly property SettingsController settings: App.settings
    readonly property LiveController live: App.live
    readonly property HistoryController history: App.history
    readonly property int phase: test ? test.phase : 0
    readonly property int unit: settings ? settings.testUnit : 0
    // Set while start is deciding whether to run, so that a second start does not ask again.
    property bool confirming: false

    // ---- Starting ----------------------------------------------------------------------

    function inInterface(item) {
        try {
            return !!item && !!item.Window.window
        } catch (e) {
            return false
        }
    }

    function start(context) {
        const t = page.test
        if (!t || t.busy || page.confirming) return
        page.confirming = true
        const s = page.settings
        const seconds = s ? s.testSeconds : 10
        if (!s || !s.warnOnMobile) {
            run(seconds)
            return
        }
        const asker = context || page
        SpeedTestPage.lookupNetwork(t, function(kind) {
            if (kind !== "mobile") {
                run(seconds)
                return
            }
            if (!page.inInterface(asker)) {
                page.confirming = false
                return
            }
            AppDialogs.showConfirmDialog(asker, "Use mobile data?",
                "A speed test downloads and uploads as much data as your connection allows for a few seconds. On fast 4G/5G this can be several hundred MB.",
                "Run test", "antenna", false).then(function(confirmed) {
                if (!confirmed) {
                    page.confirming = false
                    return
                }
                run(seconds)
            })
        }, function() {
            page.confirming = false
        })
    }

    function run(seconds) {
        page.confirming = false
        if (page.test) page.test.startTest(seconds)
    }

    // ---- Layout ------------------------------------------------------------------------

    readonly property real windowWidth: Window.window ? Window.width : width
    readonly property real windowHeight: Window.window ? Window.height : height
    readonly property var pad: LayoutRules.pagePadding(windowWidth, windowHeight)
    readonly property bool wideLayout: LayoutRules.isWideLayout(windowWidth, windowHeight)
    readonly property bool roomyLayout: LayoutRules.isRoomyLayout(windowWidth, windowHeight)
    readonly property real innerWidth: Math.max(0, width - pad.left - pad.right)
    readonly property bool twoColumns: SpeedTestPage.twoColumns(wideLayout, roomyLayout, innerWidth)
    readonly property real ringSize: SpeedTestPage.ringSize(twoColumns, innerWidth, height)
    readonly property real overallPercent: {
        if (!test) return 0
        if (phase === 4) return 100
        if (phase === 0 || phase === 5) return 0
        return Math.round(test.overall * 100)
    }

    // A test beginning brings the top of the page into view.
    onPhaseChanged: if (phase === 1) Qt.callLater(function() { if (scroller.contentY > 0) scrollTop.restart() })
    NumberAnimation {
        id: scrollTop
        target: scroller
        property: "contentY"
        to: 0
        duration: 400
        easing.type: Easing.OutCubic
    }

    Flickable {
        id: scroller
        objectName: "speedtest-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + page.pad.top + page.pad.bottom
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        Column {
            id: body
            x: page.pad.left
            y: page.pad.top
            width: page.innerWidth
            spacing: 20

            Loader { width: parent.width; sourceComponent: header }

            // Two columns: ring and its controls left (5 of 11), figures and cards right.
            Row {
                id: columns
                visible: page.twoColumns
                width: parent.width
                spacing: 32
                readonly property real leftWidth: (width - spacing) * 5 / 11
                Column {
                    id: leftColumn
                    width: columns.leftWidth
                    spacing: 20
                    Loader { active: page.twoColumns; width: parent.width; sourceComponent: ringBlock }
                    Loader { active: page.twoColumns && page.phase === 4; width: parent.width; sourceComponent: doneActions }
                    FadeSlot { active: page.twoColumns; width: parent.width; content: page.controlComponent }
                }
                Column {
                    width: columns.width - columns.leftWidth - columns.spacing
                    spacing: 20
                    Loader { active: page.twoColumns; width: parent.width; sourceComponent: metricStrip }
                    FadeSlot {
                        active: page.twoColumns
                        width: parent.width
                        content: page.phase === 0 ? recentTests : page.cardComponent
                        duration: 400
                    }
                }
            }

            // One column.
            Column {
                visible: !page.twoColumns
                width: parent.width
                spacing: 20
                Loader { active: !page.twoColumns; width: parent.width; sourceComponent: ringBlock }
                Loader { active: !page.twoColumns && page.phase === 4; width: parent.width; sourceComponent: doneActions }
                FadeSlot { active: !page.twoColumns && page.phase === 5; width: parent.width; content: page.controlComponent }
                FadeSlot {
                    active: !page.twoColumns
                    width: parent.width
                    content: page.phase === 0 ? lastResult : page.cardComponent
                    duration: 400
                }
                Loader { active: !page.twoColumns; width: parent.width; sourceComponent: metricStrip }
                FadeSlot { active: !page.twoColumns && page.phase !== 5; width: parent.width; content: page.controlComponent }
            }
        }
    }

    readonly property Component cardComponent: phase === 5 ? errorCard : graphCard
    readonly property Component controlComponent: phase === 0 ? null
                                                : phase === 4 ? doneFooter
                                                : phase === 5 ? retryControl
                                                : cancelControl

    // A slot whose content cross-fades when it changes, and whose height follows smoothly.
    component FadeSlot: Item {
        id: slot
        property Component content: null
        property bool active: true
        property int duration: 350
        readonly property Component wanted: active ? content : null
        implicitHeight: holder.item ? holder.item.implicitHeight : 0
        height: implicitHeight
        visible: height > 0.5
        Behavior on height { NumberAnimation { duration: slot.duration; easing.type: Easing.OutCubic } }
        onWantedChanged: {
            fade.stop()
            holder.opacity = 0
            holder.sourceComponent = wanted
            fade.start()
        }
        Component.onCompleted: holder.sourceComponent = wanted
        Loader {
            id: holder
            width: slot.width
        }
        NumberAnimation { id: fade; target: holder; property: "opacity"; from: 0; to: 1; duration: slot.duration; easing.type: Easing.OutCubic }
    }

    Component {
        id: header
        Column {
            spacing: 4
            readonly property string kind: (page.phase === 0 || page.phase === 5)
                                           ? (page.live && page.live.net ? page.live.net : "other")
                                           : (page.test ? page.test.network : "other")
            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, netPill.implicitHeight)
                WordWrapText {
                    id: titleText
                    width: parent.width - netPill.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Speed Test"
                    style: TextFit.styled(Theme.headlineMedium, { weight: Font.ExtraBold })
                    Accessible.role: Accessible.Heading
                }
                Pill {
                    id: netPill
                    objectName: "network-pill"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: TextFit.networkIcon(parent.parent.kind)
                    label: Format.networkLabel(parent.parent.kind)
                }
            }
            Text {
                id: serverLine
                objectName: "server-line"
                width: parent.width
                elide: Text.ElideRight
                readonly property var colo: page.test ? page.test.serverColo : null
                text: colo === null || colo === undefined || colo === "" ? "Cloudflare global network"
                                                                         : "Cloudflare \u00B7 " + Format.serverLabel(colo)
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                Behavior on text {
                    SequentialAnimation {
                        NumberAnimation { target: serverLine; property: "opacity"; to: 0; duration: 150 }
                        PropertyAction {}
                        NumberAnimation { target: serverLine; property: "opacity"; to: 1; duration: 150 }
                    }
                }
            }
        }
    }

    Component {
        id: ringBlock
        Item {
            implicitHeight: page.ringSize
            SpeedRing {
                id: ring
                objectName: "test-ring"
                width: page.ringSize
                height: page.ringSize
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property real current: page.test ? page.test.current : 0
                readonly property var download: page.test ? page.test.download : null
                progress: page.phase === 4 ? 1 : (page.phase === 0 || page.phase === 5) ? 0 : (page.test ? page.test.overall : 0)
                gauge: page.phase === 2 || page.phase === 3 ? TextFit.gaugeFraction(current)
                     : page.phase === 4 ? TextFit.gaugeFraction(download === null || download === undefined ? 0 : download)
                     : 0
                colors: page.phase === 3 ? [Theme.upload, Qt.tint(Theme.upload, Qt.rgba(1, 1, 1, 0.35))]
                                         : [Theme.download, Theme.accent2]
                idle: page.phase === 0
                failed: page.phase === 5
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Speed test progress"
                Accessible.description: page.overallPercent + "%"
                readonly property string accessibleValue: page.overallPercent + "%"
                center: TestRingCenter {
                    test: page.test
                    phase: page.phase
                    unit: page.unit
                    onGoPressed: page.start(page)
                }
            }
        }
    }

    Component {
        id: metricStrip
        TestMetricStrip { test: page.test; unit: page.unit }
    }
    Component {
        id: graphCard
        TestGraphCard { test: page.test; unit: page.unit }
    }
    Component {
        id: errorCard
        TestErrorCard {
            readonly property var err: page.test ? page.test.error : null
            message: err === null || err === undefined ? "" : err
        }
    }
    Component {
        id: recentTests
        TestRecentTests { history: page.history; unit: page.unit }
    }
    Component {
        id: lastResult
        TestLastResult { history: page.history; unit: page.unit }
    }
    Component {
        id: doneActions
        TestDoneActions {
            test: page.test
            unit: page.unit
            onTestAgain: page.start(page)
        }
    }
    Component {
        id: doneFooter
        TestDoneFooter { test: page.test }
    }
    Component {
        id: cancelControl
        Item {
            implicitHeight: cancelButton.implicitHeight
            ResultButton {
                id: cancelButton
                objectName: "cancel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Cancel"
                iconName: "x"
                kind: "text"
                onClicked: if (page.test) page.test.cancel()
            }
        }
    }
    Component {
        id: retryControl
        Item {
            implicitHeight: retryButton.implicitHeight
            ResultButton {
                id: retryButton
                objectName: "retry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Try again"
                iconName: "refresh-cw"
                kind: "filled"
                onClicked: page.start(page)
            }
        }
    }
}
