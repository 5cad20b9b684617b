import QtQuick
import QtQuick.Controls.Basic
import Velmora

// One package's licence texts, one after the other, as they were recorded.
FullPage {
    id: page
    objectName: "licence-package-page"
    property string packageName: ""
    title: packageName
    readonly property var texts: Credits.licences(packageName)

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        model: page.texts
        spacing: 0
        delegate: Column {
            id: licence
            required property string modelData
            required property int index
            width: Math.min(ListView.view.width - 32, 760)
            x: (ListView.view.width - width) / 2
            Rectangle {
                visible: licence.index > 0
                width: parent.width
                height: 1
                color: Theme.hairline
            }
            TextEdit {
                width: parent.width
                topPadding: 16
                bottomPadding: 16
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: licence.modelData
                color: Theme.onSurface
                font: TextFit.styled(Theme.bodySmall, { scale: TextFit.platformScale })
            }
        }
    }
}
