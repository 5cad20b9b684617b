import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The live meter page: current speeds over a live chart, today's usage in the meter's two
// buckets, this session's peaks and bytes, and the tray meter switch. It follows the live
// controller only while it can be seen (current page, window shown) and then catches up at
// once with the latest values.
Item {
    id: page
    property string title: "Live Meter"

    readonly property LiveController controller: App.live
    readonly property SettingsController settings: App.settings
    readonly property bool bits: settings ? settings.meterBits : false
    readonly property bool meterOn: settings ? settings.meterEnabled : false
    readonly property bool trayShown: controller ? controller.trayShown : true

    // The figures on screen: copied from the controller while following, frozen otherwise.
    property real rx: 0
    property real tx: 0
    property string net: "other"
    property var rxHistory: []
    property var txHistory: []
    property real peakRx: 0
    property real peakTx: 0
    property real sessionBytes: 0
    property real todayWifiRx: 0
    property real todayWifiTx: 0
    property real todayMobileRx: 0
    property real todayMobileTx: 0
    property bool showMobile: false
    readonly property bool following: scope.tickersEnabled
    signal sampled()

    // One copy per kind of news, so that a usage refresh leaves the chart alone and a
    // sample leaves the usage tiles alone.
    function pullSample() {
        const c = controller
        if (!c) return
        rx = c.rx
        tx = c.tx
        rxHistory = c.rxHistory
        txHistory = c.txHistory
        peakRx = c.peakRx
        peakTx = c.peakTx
        sessionBytes = c.sessionBytes
        sampled()
    }
    function pullUsage() {
        const c = controller
        if (!c) return
        const t = c.today
        todayWifiRx = t.wifiRx
        todayWifiTx = t.wifiTx
        todayMobileRx = t.mobileRx
        todayMobileTx = t.mobileTx
    }
    function pullNetwork() {
        const c = controller
        if (!c) return
        net = c.net
        showMobile = c.showMobile
    }
    function pull() {
        pullNetwork()
        pullUsage()
        pullSample()
    }
    onFollowingChanged: if (following) pull()
    Component.onCompleted: pull()

    Connections {
        target: page.following ? page.controller : null
        function onSampleChanged() { page.pullSample() }
        function onUsageChanged() { page.pullUsage() }
        function onNetworkChanged() { page.pullNetwork() }
    }

    // Layout from the window's size (the shell decides with the same rules).
    readonly property real winW: Window.window ? Window.window.width : width
    readonly property real winH: Window.window ? Window.window.height : height
    readonly property var pad: LayoutRules.pagePadding(winW, winH)
    readonly property bool twoColumns: LayoutRules.isWideLayout(winW, winH)
        || (LayoutRules.isRoomyLayout(winW, winH)
            && LayoutRules.fitsTwoColumns(width - pad.left - pad.right, TextFit.platformScale))
    readonly property real contentWidth: width - pad.left - pad.right

    // The switch stores the preference (starting or stopping the meter), then re-reads today.
    function switchMeter(on) { if (controller) controller.switchMeter(settings, on) }

    AnimationScope {
        id: scope
        objectName: "live-page"
        anchors.fill: parent
        active: true

        Flickable {
            id: flick
            objectName: "live-scroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.height + page.pad.top + page.pad.bottom
            boundsBehavior: page.twoColumns ? Flickable.StopAtBounds : Flickable.DragOverBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: body
                x: page.pad.left
                y: page.pad.top
                width: page.contentWidth
                spacing: 14

                // Header: title and the network pill.
                Item {
                    id: header
                    width: parent.width
                    height: Math.max(titleText.height, netPill.height)
                    PageEntrance { order: 0 }
                    WordWrapText {
                        id: titleText
                        width: parent.width - netPill.width - 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Live Meter"
                        style: Theme.headlineMedium
                    }
                    Pill {
                        id: netPill
                        objectName: "live-net-pill"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        icon: TextFit.networkIcon(page.net)
                        label: App.networkLabel(page.net)
                        color: page.net === "none" ? Theme.error : Theme.onSurfaceVariant
                    }
                }

                // One column: hero, today, session, meter.
                Column {
                    width: parent.width
                    spacing: 14
                    visible: !page.twoColumns
                    Loader {
                        width: parent.width
                        active: !page.twoColumns
                        sourceComponent: Column {
                            spacing: 14
                            LiveHeroCard {
                                id: hero1
                                rx: page.rx
                                tx: page.tx
                                bits: page.bits
                                rxHistory: page.rxHistory
                                txHistory: page.txHistory
                                Connections { target: page; function onSampled() { hero1.update() } }
                                width: parent.width
                                chartHeight: LayoutRules.liveChartHeight
                                PageEntrance { target: hero1; order: 1 }
                            }
                            SectionTitle { width: parent.width; title: "Today"; PageEntrance { order: 2 } }
                            Row {
                                id: tiles
                                width: parent.width
                                spacing: 12
                                PageEntrance { order: 3 }
                                readonly property int count: page.showMobile ? 2 : 1
                                readonly property real tileWidth: (width - spacing * (count - 1)) / count
                                readonly property real tileHeight: Math.max(mobileTile.visible ? mobileTile.implicitHeight : 0,
                                                                            wifiTile.implicitHeight)
                                LiveUsageTile {
                                    id: mobileTile
                                    objectName: "usage-tile-mobile"
                                    visible: page.showMobile
                                    width: tiles.tileWidth
                                    height: tiles.tileHeight
                                    kind: "mobile"
                                    rxBytes: page.todayMobileRx
                                    txBytes: page.todayMobileTx
                                }
                                LiveUsageTile {
                                    id: wifiTile
                                    objectName: "usage-tile-wifi"
                                    width: tiles.tileWidth
                                    height: tiles.tileHeight
                                    kind: "wifi"
                                    rxBytes: page.todayWifiRx
                                    txBytes: page.todayWifiTx
                                }
                            }
                            SectionTitle { width: parent.width; title: "This session"; PageEntrance { order: 4 } }
                            LiveSessionCard { id: session1; width: parent.width; peakRx: page.peakRx; peakTx: page.peakTx; sessionBytes: page.sessionBytes; bits: page.bits; PageEntrance { target: session1; order: 5 } }
                            LiveMeterCard { id: meter1; width: parent.width; on: page.meterOn; trayShown: page.trayShown; onToggled: (on) => page.switchMeter(on); PageEntrance { target: meter1; order: 6 } }
                        }
                    }
                }

                // Two columns: hero, session and meter on the left (7 parts); used today and
                // the tiles on the right (4 parts).
                Loader {
                    width: parent.width
                    active: page.twoColumns
                    visible: active
                    sourceComponent: Row {
                        id: columns
                        spacing: 20
                        readonly property real leftWidth: (width - spacing) * 7 / 11
                        Column {
                            width: columns.leftWidth
                            spacing: 14
                            LiveHeroCard {
                                id: hero2
                                rx: page.rx
                                tx: page.tx
                                bits: page.bits
                                rxHistory: page.rxHistory
                                txHistory: page.txHistory
                                Connections { target: page; function onSampled() { hero2.update() } }
                                width: parent.width
                                chartHeight: Math.max(LayoutRules.liveChartMinHeight,
                                                      Math.min(LayoutRules.liveChartMaxHeight, page.winH * LayoutRules.liveChartWindowShare))
                                PageEntrance { target: hero2; order: 1 }
                            }
                            SectionTitle { width: parent.width; title: "This session"; PageEntrance { order: 2 } }
                            LiveSessionCard { id: session2; width: parent.width; peakRx: page.peakRx; peakTx: page.peakTx; sessionBytes: page.sessionBytes; bits: page.bits; PageEntrance { target: session2; order: 3 } }
                            LiveMeterCard { id: meter2; width: parent.width; on: page.meterOn; trayShown: page.trayShown; onToggled: (on) => page.switchMeter(on); PageEntrance { target: meter2; order: 4 } }
                        }
                        Column {
                            width: columns.width - columns.leftWidth - columns.spacing
                            spacing: 14
                            GlassCard {
                                id: usedToday
                                objectName: "used-today"
                                width: parent.width
                                height: usedColumn.implicitHeight + 32
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: Theme.bigFill }
                                    GradientStop { position: 1; color: Theme.bigFillEnd }
                                }
                                PageEntrance { target: usedToday; order: 5 }
                                Column {
                                    id: usedColumn
                                    width: parent.width
                                    spacing: 6
                                    AppIcon { icon: "hard-drive"; size: 22; width: 22; height: 22; color: Theme.onBigFill; strokeWidth: 2 }
                                    Text {
                                        text: "Used today"
                                        color: Theme.onBigFill
                                        font: TextFit.styled(Theme.labelLarge, { weight: Font.Bold })
                                    }
                                    AnimatedValue {
                                        objectName: "used-today-value"
                                        width: parent.width
                                        value: page.todayWifiRx + page.todayWifiTx + page.todayMobileRx + page.todayMobileTx
                                        style: TextFit.styled(Theme.headlineSmall, { weight: Font.ExtraBold })
                                        color: Theme.onBigFill
                                        maximumLineCount: 1
                                        fontSizeMode: Text.HorizontalFit
                                        minimumPixelSize: 10
                                    }
                                }
                            }
                            LiveUsageTile {
                                id: mobile2
                                objectName: "usage-tile-mobile"
                                visible: page.showMobile
                                width: parent.width
                                kind: "mobile"
                                rxBytes: page.todayMobileRx
                                txBytes: page.todayMobileTx
                                PageEntrance { target: mobile2; order: 6 }
                            }
                            LiveUsageTile {
                                id: wifi2
                                objectName: "usage-tile-wifi"
                                width: parent.width
                                kind: "wifi"
                                rxBytes: page.todayWifiRx
                                txBytes: page.todayWifiTx
                                PageEntrance { target: wifi2; order: 7 }
                            }
                        }
                    }
                }
            }
        }

        PullToRefresh {
            id: puller
            objectName: "live-pull"
            flickable: flick
            enabled: !page.twoColumns
            visible: !page.twoColumns
            onRefresh: page.controller ? page.controller.refreshFromPage() : done()
            Connections {
                target: page.controller
                function onPageRefreshFinished() { puller.done() }
            }
        }
    }
}
