import QtQuick
import Velmora

// No saved tests: a pulsing history icon and what the page will hold.
Item {
    id: empty
    objectName: "history-empty"
    Column {
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 80)
        spacing: 0
        AmbientMotion {
            id: motion
            // Hidden behind a list of results, the pulse would still make the window draw.
            active: empty.visible
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112
            // The circle's edge moves 10 % of its radius.
            Breathing { id: pulse; travel: motion.width / 2 * 0.1 }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                // 0.95 .. 1.05, only while ambient motion runs; drawn in its own layer.
                scale: 0.95 + 0.1 * (motion.tickersEnabled ? pulse.value : 0.5)
                layer.enabled: motion.tickersEnabled
                AppIcon { anchors.centerIn: parent; icon: "history"; size: 56; color: Theme.accent }
            }
        }
        Item { width: 1; height: 24 }
        Text {
            textFormat: Text.PlainText
            objectName: "history-empty-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "No tests yet"
            color: Theme.onSurface
            font: TextFit.styled(Theme.titleLarge, { weight: Font.Bold, scale: TextFit.platformScale })
        }
        Item { width: 1; height: 8 }
        Text {
            textFormat: Text.PlainText
            objectName: "history-empty-text"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Run a speed test and your results will be saved here, on this device only."
            color: Theme.onSurfaceVariant
            font: TextFit.styled(Theme.bodyMedium, { scale: TextFit.platformScale })
        }
    }
}
