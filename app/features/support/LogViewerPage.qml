import QtQuick
import QtQuick.Controls.Basic
import Velmora

// "App logs": exactly the text a bug report would hold, collected once when the page opens,
// selectable, in a monospaced font; "Copy" puts it on the clipboard.
FullPage {
    id: page
    objectName: "log-viewer"
    title: "App logs"

    LogViewerModel {
        id: report
        page: page
    }
    readonly property alias report: report
    // After the first frame, so the page shows before the meter answers.
    Timer { interval: 0; running: true; onTriggered: report.load(App.settings, App.updates) }

    actions: [
        ToolButton {
            id: copyButton
            objectName: "copy-logs"
            width: 44; height: 44
            enabled: report.ready
            AppToolTip { shown: copyButton.hovered; text: "Copy" }
            Accessible.name: "Copy"
            onClicked: report.copy()
            contentItem: AppIcon { icon: "copy"; size: 20; width: 20; height: 20; color: Theme.onSurface; opacity: copyButton.enabled ? 1 : 0.38 }
            background: Rectangle { radius: 22; color: Theme.onSurface; opacity: copyButton.pressed ? 0.1 : (copyButton.hovered ? 0.05 : 0) }
            FocusRing { shown: copyButton.visualFocus; outset: 0; cornerRadius: 22 }
        }
    ]

    BusyIndicator {
        objectName: "log-spinner"
        anchors.centerIn: parent
        running: !report.ready
        visible: !report.ready
    }
    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.bottomMargin: 12
        visible: report.ready
        contentWidth: width
        contentHeight: logText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        TextEdit {
            id: logText
            objectName: "log-text"
            width: scroller.width - 16
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            text: report.text
            color: Theme.onSurface
            selectionColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
            selectedTextColor: Theme.onSurface
            font: TextFit.styled(report.monoFont, { scale: TextFit.platformScale })
            onTextChanged: report.styleDocument(textDocument)
        }
    }
}
