import QtQuick
import Velmora

// "Help & feedback": a bug report draft (the full report goes to the clipboard), a feature
// request draft, and the log viewer, which shows what a report holds.
Column {
    id: section
    signal openLogs()

    // The dialog first; a choice other than cancel collects and copies the report.
    function reportBug() {
        AppDialogs.showAppDialog(section, {
            icon: "bug",
            title: "Report a bug",
            message: "This drafts an email to the developer with your app version, device details and recent app logs. "
                   + "The full log is copied to your clipboard so you can paste it in. Nothing is sent until you send it.",
            actions: [
                { label: "Continue to email", value: "email", primary: true },
                { label: "Copy logs only", value: "copy", primary: false },
                { label: "Cancel", value: "cancel", primary: false }
            ]
        }).then(function(choice) {
            if (choice !== "email" && choice !== "copy") return
            if (!section.Window.window) return
            Support.reportBug(section, choice, App.settings, App.updates)
        })
    }

    SectionTitle { width: parent.width; title: "Help & feedback" }
    GlassCard {
        width: parent.width
        padding: 8
        implicitHeight: rows.implicitHeight + 16
        Column {
            id: rows
            width: parent.width
            SettingsRow {
                objectName: "report-bug"
                iconName: "bug"
                title: "Report a bug"
                subtitle: "Email the developer your device info and logs"
                onActivated: section.reportBug()
            }
            SettingsRow {
                objectName: "request-feature"
                iconName: "lightbulb"
                title: "Request a feature"
                subtitle: "Email the developer your idea"
                onActivated: Support.openExternal(section, Support.featureUri())
            }
            SettingsRow {
                objectName: "view-logs"
                iconName: "scroll-text"
                title: "View app logs"
                subtitle: "What would be included in a bug report"
                onActivated: section.openLogs()
            }
        }
    }
}
