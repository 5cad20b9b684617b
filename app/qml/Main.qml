import QtQuick

// The root shown until the navigation shell takes its place.
Rectangle {
    id: root
    objectName: "app-root"
    color: "#14110f"

    Column {
        anchors.centerIn: parent
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Velmora"
            color: "#ffffff"
            font.pixelSize: 44
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Network meter"
            color: "#ff6d00"
            font.pixelSize: 18
        }
    }
}
