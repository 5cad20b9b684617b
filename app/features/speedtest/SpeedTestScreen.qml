pragma ComponentBehavior: Bound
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
    readonly property int phase: test ? test.phase : TestPhase.Idle
    readonly property int unit: settings ? settings.testUnit : 0
    // While the controller decides whether to run (the lookup, the mobile question): a second
    // start then asks nothing.
    readonly property bool confirming: test ? test.deciding : false
    // The item the mobile question opens over (the caller's, else the page).
    property Item asker: page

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
        if (!t || t.busy || t.deciding) return
        page.asker = context || page
        const s = page.settings
        t.requestStart(s ? s.testSeconds : 10, s ? s.warnOnMobile : false)
    }

    Connections {
        target: page.test
        function onMobileQuestion() {
            const t = page.test
            if (!page.inInterface(page.asker)) {
                t.answerMobileQuestion(false)
                return
            }
            AppDialogs.showConfirmDialog(page.asker, "Use mobile data?",
                "A speed test downloads and uploads as much data as your connection allows for a few seconds. On fast 4G/5G this can be several hundred MB.",
                "Run test", "antenna", false).then(function(confirmed) {
                if (page.test) page.test.answerMobileQuestion(confirmed === true)
            })
        }
    }

    // ---- Layout ------------------------------------------------------------------------

    readonly property real windowWidth: Window.window ? Window.width : width
    readonly property real windowHeight: Window.window ? Window.height : height
    readonly property var pad: LayoutRules.pagePadding(windowWidth, windowHeight)
    readonly property bool wideLayout: LayoutRules.isWideLayout(windowWidth, windowHeight)
    readonly property bool roomyLayout: LayoutRules.isRoomyLayout(windowWidth, windowHeight)
    readonly property real innerWidth: Math.max(0, width - pad.left - pad.right)
    readonly property bool twoColumns: SpeedTestPage.twoColumns(wideLayout, roomyLayout, innerWidth, TextFit.platformScale)
    readonly property real ringSize: SpeedTestPage.ringSize(twoColumns, innerWidth, height)
    readonly property real overallPercent: {
        if (!test) return 0
        if (phase === TestPhase.Done) return 100
        if (phase === TestPhase.Idle || phase === TestPhase.Failed) return 0
        return Math.round(test.overall * 100)
    }

    // A test beginning brings the top of the page into view, after the next frame.
    onPhaseChanged: if (phase === TestPhase.Latency) scrollLater.restart()
    Timer { id: scrollLater; interval: 0; onTriggered: if (scroller.contentY > 0) scrollTop.restart() }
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

            PageHeader {
                width: parent.width
                kind: (page.phase === TestPhase.Idle || page.phase === TestPhase.Failed) ? (page.live && page.live.net ? page.live.net : "other")
                                                             : (page.test ? page.test.network : "other")
                colo: page.test && page.test.serverColo ? page.test.serverColo : ""
            }

            // Two columns: ring and its controls left (5 of 11), figures and cards right. Each
            // element exists once and sits in the slot of the layout that applies.
            Row {
                id: columns
                visible: page.twoColumns
                width: parent.width
                spacing: 32
                readonly property real leftWidth: (width - spacing) * 5 / 11
                Column {
                    width: columns.leftWidth
                    spacing: 20
                    Slot { holds: ringBlock; here: page.twoColumns }
                    Slot { holds: doneActions; here: page.twoColumns }
                    Slot { holds: control; here: page.twoColumns }
                }
                Column {
                    width: columns.width - columns.leftWidth - columns.spacing
                    spacing: 20
                    Slot { holds: metricStrip; here: page.twoColumns }
                    Slot { holds: card; here: page.twoColumns }
                }
            }

            // One column.
            Column {
                visible: !page.twoColumns
                width: parent.width
                spacing: 20
                Slot { holds: ringBlock; here: !page.twoColumns }
                Slot { holds: doneActions; here: !page.twoColumns }
                Slot { holds: control; here: !page.twoColumns && page.phase === TestPhase.Failed }
                Slot { holds: card; here: !page.twoColumns }
                Slot { holds: metricStrip; here: !page.twoColumns }
                Slot { holds: control; here: !page.twoColumns && page.phase !== TestPhase.Failed }
            }
        }
    }

    // The ring with its centre, a square of the ring size.
    Item {
        id: ringBlock
        width: parent ? parent.width : 0
        height: page.ringSize
        SpeedRing {
            id: ring
            objectName: "test-ring"
            width: page.ringSize
            height: page.ringSize
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property real current: page.test ? page.test.current : 0
            readonly property var download: page.test ? page.test.download : null
            progress: page.phase === TestPhase.Done ? 1
                    : (page.phase === TestPhase.Idle || page.phase === TestPhase.Failed) ? 0
                    : (page.test ? page.test.overall : 0)
            gauge: page.phase === TestPhase.Download || page.phase === TestPhase.Upload ? TextFit.gaugeFraction(current)
                 : page.phase === TestPhase.Done ? TextFit.gaugeFraction(download === null || download === undefined ? 0 : download)
                 : 0
            colors: page.phase === TestPhase.Upload ? [Theme.upload, Qt.tint(Theme.upload, Qt.rgba(1, 1, 1, 0.35))]
                                     : [Theme.download, Theme.accent2]
            idle: page.phase === TestPhase.Idle
            failed: page.phase === TestPhase.Failed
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

    TestMetricStrip { id: metricStrip; width: parent ? parent.width : 0; test: page.test; unit: page.unit }

    // The done actions, made afresh for each finished test so that they play their entrance.
    Column {
        id: doneActions
        width: parent ? parent.width : 0
        Repeater {
            model: page.phase === TestPhase.Done ? [page.phase] : []
            delegate: TestDoneActions {
                required property int modelData
                width: doneActions.width
                test: page.test
                unit: page.unit
                onTestAgain: page.start(page)
            }
        }
    }

    // The phase card: the recent tests or the last result while idle, the live chart while a
    // test runs and when done, the error card when failed.
    FadeBox {
        id: card
        width: parent ? parent.width : 0
        kind: page.phase === TestPhase.Idle ? (page.twoColumns ? "recent" : "last") : page.phase === TestPhase.Failed ? "error" : "graph"
        duration: 400
        Repeater {
            model: card.kind === "recent" ? [card.kind] : []
            delegate: TestRecentTests { required property string modelData; width: card.width; history: page.history; unit: page.unit }
        }
        Repeater {
            model: card.kind === "last" ? [card.kind] : []
            delegate: TestLastResult { required property string modelData; width: card.width; history: page.history; unit: page.unit }
        }
        Repeater {
            model: card.kind === "graph" ? [card.kind] : []
            delegate: TestGraphCard { required property string modelData; width: card.width; test: page.test; unit: page.unit }
        }
        Repeater {
            model: card.kind === "error" ? [card.kind] : []
            delegate: TestErrorCard {
                required property string modelData
                width: card.width
                readonly property var err: page.test ? page.test.error : null
                message: err === null || err === undefined ? "" : err
            }
        }
    }

    // The phase control: none while idle, "Cancel" while a test runs, the ratings when done,
    // "Try again" when failed.
    FadeBox {
        id: control
        width: parent ? parent.width : 0
        kind: page.phase === TestPhase.Idle ? "" : page.phase === TestPhase.Done ? "done" : page.phase === TestPhase.Failed ? "retry" : "cancel"
        Repeater {
            model: control.kind === "cancel" ? [control.kind] : []
            delegate: Item {
                required property string modelData
                width: control.width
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
        Repeater {
            model: control.kind === "done" ? [control.kind] : []
            delegate: TestDoneFooter { required property string modelData; width: control.width; test: page.test }
        }
        Repeater {
            model: control.kind === "retry" ? [control.kind] : []
            delegate: Item {
                required property string modelData
                width: control.width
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

    // A place in a layout for one of the elements above: while `here`, the element is its
    // child (and as wide as it) and it is as high as the element.
    component Slot: Item {
        id: slot
        property Item holds: null
        property bool here: false
        width: parent ? parent.width : 0
        height: holds && holds.parent === slot ? holds.height : 0
        visible: height > 0
        onHereChanged: if (here && holds) holds.parent = slot
        Component.onCompleted: if (here && holds) holds.parent = slot
    }

    // A box whose content changes with its kind: the new content fades in, and the space it
    // takes grows or shrinks smoothly.
    component FadeBox: Item {
        id: box
        property string kind: ""
        property int duration: Theme.contentSwapMs
        default property alias slots: holder.data
        implicitHeight: holder.implicitHeight
        height: implicitHeight
        visible: height > 0.5
        Behavior on height { NumberAnimation { duration: box.duration; easing.type: Easing.OutCubic } }
        onKindChanged: {
            fade.stop()
            holder.opacity = 0
            fade.start()
        }
        Column {
            id: holder
            width: box.width
        }
        NumberAnimation { id: fade; target: holder; property: "opacity"; from: 0; to: 1; duration: box.duration; easing.type: Easing.OutCubic }
    }

    // The title with the network pill, and the line naming the server.
    component PageHeader: Column {
        id: header
        property string kind: "other"
        property string colo: ""
        spacing: 4
        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, netPill.implicitHeight)
            WordWrapText {
                id: titleText
                width: parent.width - netPill.width - 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Speed Test"
                style: TextFit.styled(Theme.headlineMedium, { weight: Font.ExtraBold })
                Accessible.ignored: true
                PageHeading { text: parent.text }
            }
            Pill {
                id: netPill
                objectName: "network-pill"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: TextFit.networkIcon(header.kind)
                label: Format.networkLabel(header.kind)
            }
        }
        Text {
            id: serverLine
            textFormat: Text.PlainText
            objectName: "server-line"
            width: parent.width
            elide: Text.ElideRight
            text: header.colo === "" ? "Cloudflare global network" : "Cloudflare \u00B7 " + Format.serverLabel(header.colo)
            color: Theme.onSurfaceVariant
            font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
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
