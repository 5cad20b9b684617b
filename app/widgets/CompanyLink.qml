import QtQuick
import Velmora

// The maker's name as a link to its web site.
Item {
    id: link
    objectName: "company-link"
    property font style: ThemeFallback.style("bodySmall", { weight: Font.Bold, underline: true })
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 8
    Accessible.role: Accessible.Link
    Accessible.name: "Corvane website"
    Accessible.onPressAction: App.openCompanyWebsite(link)

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: ThemeFallback.onSurface
        opacity: press.pressed ? 0.08 : 0
    }
    WordWrapText {
        id: label
        y: 4
        width: link.width
        text: "Corvane"
        style: link.style
        color: ThemeFallback.accentText
        Accessible.ignored: true
    }
    MouseArea {
        id: press
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: App.openCompanyWebsite(link)
    }
}
