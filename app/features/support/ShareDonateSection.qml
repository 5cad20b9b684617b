import QtQuick
import Velmora

// "Support Velmora": recommend the app to friends, or support the developer on the website.
Column {
    id: section
    SectionTitle { width: parent.width; title: "Support Velmora" }
    GlassCard {
        width: parent.width
        padding: 8
        implicitHeight: rows.implicitHeight + 16
        Column {
            id: rows
            width: parent.width
            SettingsRow {
                objectName: "share-app"
                iconName: "share-2"
                title: "Share with friends"
                subtitle: "Send them a link to download Velmora"
                onActivated: Support.shareApp(section)
            }
            SettingsRow {
                objectName: "donate"
                iconName: "heart"
                title: "Support me"
                subtitle: "Buy the developer a coffee on the Velmora website"
                onActivated: Support.donate(section)
            }
        }
    }
}
