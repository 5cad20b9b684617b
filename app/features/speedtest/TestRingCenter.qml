pragma ComponentBehavior: Bound
import QtQuick
import Velmora

// The ring's centre for each phase: GO, the live ping or speed with the phase dots, the
// result, or the failure. A new content fades in while growing from 85 %.
Item {
    id: center
    objectName: "ring-center"
    property var test: null
    property int phase: TestPhase.Idle
    property int unit: 0
    signal goPressed()
    // The ring places its centre in its inner area; fill it.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    readonly property string unitText: unit === 1 ? "MB/s" : "Mbps"
    // Idle takes the whole inner area; the figures keep to two thirds of it.
    readonly property real room: phase === TestPhase.Idle ? width : width * 2 / 3

    function speedNumber(mbps) { return Format.formatTestSpeed(center.unit, mbps).value }

    readonly property string kind: phase === TestPhase.Idle ? "idle" : phase === TestPhase.Latency ? "latency"
                                 : phase === TestPhase.Done ? "done" : phase === TestPhase.Failed ? "failed" : "transfer"

    // The content of the phase: each kind's repeater holds it while that kind is shown, so a
    // new kind is made afresh and plays its entrance.
    Column {
        id: content
        anchors.centerIn: parent
        readonly property real fit: Math.min(1, center.room / Math.max(1, implicitWidth),
                                             center.room / Math.max(1, implicitHeight))
        property real grow: 1
        scale: fit * grow
        ParallelAnimation {
            id: enter
            NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: Theme.contentSwapMs; easing.type: Easing.OutCubic }
            NumberAnimation { target: content; property: "grow"; from: 0.85; to: 1; duration: Theme.contentSwapMs; easing.type: Easing.OutCubic }
        }

        Repeater {
            model: center.kind === "idle" ? [center.kind] : []
            delegate: TestGoCircle {
                required property string modelData
                onActivated: center.goPressed()
            }
        }
        Repeater {
            model: center.kind === "latency" ? [center.kind] : []
            delegate: Column {
                required property string modelData
                objectName: "ring-latency"
                spacing: 4
                Caption { icon: "timer"; label: "PING"; tone: Theme.ping }
                Figure { objectName: "ring-figure"; text: Format.formatMs(center.test ? center.test.ping : null) }
                UnitText { text: "ms" }
                Item { width: 1; height: 6 }
                TestPhaseDots { phase: center.phase; anchors.horizontalCenter: parent.horizontalCenter }
            }
        }
        Repeater {
            model: center.kind === "transfer" ? [center.kind] : []
            delegate: Column {
                id: transfer
                required property string modelData
                objectName: "ring-transfer"
                spacing: 4
                readonly property bool up: center.phase === TestPhase.Upload
                Caption {
                    icon: transfer.up ? "arrow-up" : "arrow-down"
                    label: transfer.up ? "UPLOAD" : "DOWNLOAD"
                    tone: transfer.up ? Theme.uploadText : Theme.downloadText
                }
                RollingValue { id: live; value: center.test ? center.test.current : 0; duration: 420 }
                Figure { objectName: "ring-figure"; text: center.speedNumber(live.shown) }
                UnitText { text: center.unitText }
                Item { width: 1; height: 6 }
                TestPhaseDots { phase: center.phase; anchors.horizontalCenter: parent.horizontalCenter }
            }
        }
        Repeater {
            model: center.kind === "done" ? [center.kind] : []
            delegate: Column {
                id: done
                required property string modelData
                objectName: "ring-done"
                spacing: 4
                property real shown
                readonly property real target: center.test && center.test.download !== undefined && center.test.download !== null
                                                ? center.test.download : 0
                readonly property var up: center.test ? center.test.upload : null
                NumberAnimation on shown { id: countUp; from: 0; to: 0; duration: 1200; easing.type: Easing.OutCubic; running: false }
                Component.onCompleted: { countUp.to = target; countUp.start() }
                Caption { icon: "check"; label: "COMPLETE"; tone: Theme.accentText }
                Figure { objectName: "ring-figure"; text: center.speedNumber(done.shown) }
                UnitText { text: center.unitText + " download" }
                Item { width: 1; height: 4 }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    AppIcon { icon: "arrow-up"; size: 16; strokeWidth: 2.4; color: Theme.uploadText; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "ring-upload"
                        text: done.up !== undefined && done.up !== null ? Format.formatTestSpeed(center.unit, done.up).text : "--"
                        color: Theme.uploadText
                        font: TextFit.styled(Theme.titleMedium, { weight: Font.Bold, scale: TextFit.platformScale })
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
        Repeater {
            model: center.kind === "failed" ? [center.kind] : []
            delegate: Column {
                required property string modelData
                objectName: "ring-failed"
                spacing: 10
                AppIcon { icon: "triangle-alert"; size: 56; strokeWidth: 2; color: Theme.error; anchors.horizontalCenter: parent.horizontalCenter }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Test failed"
                    color: Theme.onSurface
                    font: TextFit.styled(Theme.titleLarge, { weight: Font.Bold, scale: TextFit.platformScale })
                }
            }
        }
    }
    onKindChanged: enter.restart()
    Component.onCompleted: enter.restart()

    component Caption: Row {
        property string icon
        property string label
        property color tone
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        AppIcon { icon: parent.icon; size: 16; strokeWidth: 2.4; color: parent.tone; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            text: parent.label
            color: parent.tone
            font: TextFit.styled(Theme.labelLarge, { weight: Font.ExtraBold, letterSpacing: 1.6, scale: TextFit.platformScale })
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    component Figure: Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        color: Theme.onSurface
        // Digits of one width: the figure rolls and counts up without shifting.
        font: Theme.tabular(TextFit.styled(Theme.displayLarge, { weight: Font.ExtraBold, scale: TextFit.platformScale }))
        horizontalAlignment: Text.AlignHCenter
    }
    component UnitText: Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        color: Theme.onSurfaceVariant
        font: TextFit.styled(Theme.titleSmall, { weight: Font.DemiBold, scale: TextFit.platformScale })
    }
}
