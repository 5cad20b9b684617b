pragma ComponentBehavior: Bound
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

    // The same figures as one typed object for the layouts.
    LiveFigures {
        id: shown
        rx: page.rx
        tx: page.tx
        net: page.net
        rxHistory: page.rxHistory
        txHistory: page.txHistory
        peakRx: page.peakRx
        peakTx: page.peakTx
        sessionBytes: page.sessionBytes
        todayWifiRx: page.todayWifiRx
        todayWifiTx: page.todayWifiTx
        todayMobileRx: page.todayMobileRx
        todayMobileTx: page.todayMobileTx
        showMobile: page.showMobile
        bits: page.bits
        meterOn: page.meterOn
        trayShown: page.trayShown
    }
    readonly property alias figures: shown
    onSampled: shown.sampled()

    // One copy per kind of news, so that a usage refresh leaves the chart alone and a
    // sample leaves the usage tiles alone. The controller is read through its typed property,
    // never through a local: compiled, a local that may hold null is a variant, and a
    // property read from it reaches the object as if it were a value (figures read 0).
    function pullSample() {
        if (!controller) return
        rx = controller.rx
        tx = controller.tx
        rxHistory = controller.rxHistory
        txHistory = controller.txHistory
        peakRx = controller.peakRx
        peakTx = controller.peakTx
        sessionBytes = controller.sessionBytes
        sampled()
    }
    function pullUsage() {
        if (!controller) return
        const today = controller.today
        todayWifiRx = today.wifiRx
        todayWifiTx = today.wifiTx
        todayMobileRx = today.mobileRx
        todayMobileTx = today.mobileTx
    }
    function pullNetwork() {
        if (!controller) return
        net = controller.net
        showMobile = controller.showMobile
    }
    function pull() {
        pullNetwork()
        pullUsage()
        pullSample()
    }
    onFollowingChanged: if (following) pull()
    Component.onCompleted: {
        pull()
        if (visible) settle.restart()
    }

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

    // The cards' faces (shadows and surfaces) stay still while the chart slides and the figures
    // roll. Once the page has settled they are drawn in one layer, rendered again only when a
    // face changes, and the cards draw only their content over it; a frame of the slide then
    // draws one picture for all of them. Any change of layout hands the faces back to their
    // cards until the page has settled again: its entrances (which move and fade whole blocks)
    // have ended and its size has rested for a moment.
    property bool facesInLayer: true
    property var stillCards: []
    // Entrances playing on this page (they count themselves in here).
    property int entrancesRunning: 0
    // A window resized by hand changes size every frame: the faces wait until it rests.
    readonly property int layoutRestMs: 250
    // The layout shown (one of the two repeaters holds it), or null before it is made.
    function shownLayout() {
        return twoColumns ? twoColumnLayout.itemAt(0) : oneColumnLayout.itemAt(0)
    }
    function takeFaces() {
        if (!facesInLayer || !visible || stillCards.length > 0 || entrancesRunning > 0) return
        const layout = shownLayout()
        if (!layout) return
        const cards = []
        for (let i = 0; i < layout.cards.length; ++i) {
            if (layout.cards[i].visible) cards.push(layout.cards[i])
        }
        for (const card of cards) card.faceElsewhere = true
        stillCards = cards
    }
    // Where the faces lie in the still layer, with their shadows, and where they are flat.
    property var stillAreas: []
    property var stillSolids: []
    function collectAreas() {
        const areas = [], solids = []
        for (let i = 0; i < faces.count; ++i) {
            const face = faces.itemAt(i)
            if (!face) continue
            // Copies: a rectangle or colour read from a face refers back to it, and the faces
            // go away when the page hands them back.
            const a = face.drawnArea
            areas.push(Qt.rect(a.x, a.y, a.width, a.height))
            for (const s of face.flatParts) {
                solids.push({ rect: Qt.rect(s.rect.x, s.rect.y, s.rect.width, s.rect.height),
                              color: Qt.rgba(s.color.r, s.color.g, s.color.b, s.color.a) })
            }
        }
        stillAreas = areas
        stillSolids = solids
    }
    function handFacesBack() {
        for (const card of stillCards) {
            if (card) card.faceElsewhere = false
        }
        if (stillCards.length > 0) stillCards = []
        if (visible) settle.restart()
        else settle.stop()
    }
    Timer {
        id: settle
        interval: page.layoutRestMs
        onTriggered: page.takeFaces()
    }
    onEntrancesRunningChanged: if (entrancesRunning === 0 && !settle.running) takeFaces()
    onShowMobileChanged: handFacesBack()
    onTwoColumnsChanged: handFacesBack()
    onVisibleChanged: handFacesBack()
    onFacesInLayerChanged: handFacesBack()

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

            Item {
                id: still
                objectName: "live-still-layer"
                width: flick.contentWidth
                // Room for the shadow of the last card.
                height: flick.contentHeight + 40
                visible: page.stillCards.length > 0
                layer.enabled: visible
                // The layer's picture is drawn only under the faces: the page between them is
                // the window's own colour, which costs a frame nothing. (The software renderer
                // draws the layer whole.)
                layer.effect: GraphicsInfo.api === GraphicsInfo.Software ? null : areasEffect
                Component {
                    id: areasEffect
                    LayerAreas {
                        objectName: "live-still-areas"
                        areas: page.stillAreas
                        solids: page.stillSolids
                    }
                }
                Repeater {
                    id: faces
                    model: page.stillCards
                    onItemAdded: page.collectAreas()
                    onItemRemoved: page.collectAreas()
                    delegate: GlassFace {
                        id: face
                        required property GlassCard modelData
                        readonly property GlassCard card: modelData
                        // Placed once: any move or resize of a card hands the faces back.
                        readonly property point at: card ? card.mapToItem(still, 0, 0) : Qt.point(0, 0)
                        x: at.x
                        y: at.y
                        // How far beyond the card the shadow has any colour at all (0 without one).
                        readonly property int shadowReach: shadowShown
                            ? CardShadows.reach(Math.round(radius), shadowBlur, shadowColor) : 0
                        // What the face draws, a pixel wider all round: the surface and as much
                        // of the shadow as has colour.
                        readonly property rect drawnArea: shadowReach > 0
                            ? Qt.rect(x - shadowReach - 1, y + Math.min(0, shadowDrop - shadowReach) - 1,
                                      width + 2 * shadowReach + 2,
                                      height + shadowDrop + shadowReach - Math.min(0, shadowDrop - shadowReach) + 2)
                            : Qt.rect(x - 1, y - 1, width + 2, height + 2)
                        // Where the face is one opaque colour: the surface clear of its rounded
                        // corners and its border, as {rect, color}; none for a gradient or a
                        // see-through colour.
                        readonly property int flatInset: Math.ceil(borderWidth) + 1
                        readonly property var flatParts: gradient === null && color.a === 1
                                                         && width > 2 * radius && height > 2 * radius
                            ? [{ rect: Qt.rect(x + flatInset, y + radius, width - 2 * flatInset, height - 2 * radius), color: color },
                               { rect: Qt.rect(x + radius, y + flatInset, width - 2 * radius, height - 2 * flatInset), color: color }]
                            : []
                        // A theme change recolours the faces in place: the areas follow.
                        onDrawnAreaChanged: page.collectAreas()
                        onFlatPartsChanged: page.collectAreas()
                        width: card ? card.width : 0
                        height: card ? card.height : 0
                        radius: card ? card.radius : 0
                        gradient: card ? card.gradient : null
                        color: card ? card.surfaceColor : "transparent"
                        borderWidth: card ? card.surfaceBorderWidth : 0
                        borderColor: card ? card.surfaceBorderColor : "transparent"
                        shadowBlur: card ? card.shadowBlur : 0
                        shadowColor: card ? card.shadowColor : "transparent"
                        shadowShown: card ? card.shadowShown : false
                        Connections {
                            target: face.card
                            function onXChanged() { page.handFacesBack() }
                            function onYChanged() { page.handFacesBack() }
                            function onWidthChanged() { page.handFacesBack() }
                            function onHeightChanged() { page.handFacesBack() }
                            function onVisibleChanged() { page.handFacesBack() }
                        }
                    }
                }
            }

            Column {
                id: body
                x: page.pad.left
                y: page.pad.top
                width: page.contentWidth
                spacing: LayoutRules.liveBlockGap
                onWidthChanged: page.handFacesBack()
                onHeightChanged: page.handFacesBack()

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
                        Accessible.ignored: true
                        PageHeading { text: parent.text }
                    }
                    Pill {
                        id: netPill
                        objectName: "live-net-pill"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        icon: TextFit.networkIcon(page.net)
                        label: Format.networkLabel(page.net)
                        color: page.net === "none" ? Theme.error : Theme.onSurfaceVariant
                    }
                }

                // One column, or two: each layout exists only while it is the one shown (a
                // repeater of one or none: a Loader's component may not read this file's ids).
                Repeater {
                    id: oneColumnLayout
                    model: page.twoColumns ? 0 : 1
                    delegate: LiveOneColumn {
                        width: body.width
                        figures: page.figures
                        onMeterToggled: (on) => page.switchMeter(on)
                    }
                }
                Repeater {
                    id: twoColumnLayout
                    model: page.twoColumns ? 1 : 0
                    delegate: LiveTwoColumns {
                        width: body.width
                        figures: page.figures
                        windowHeight: page.winH
                        onMeterToggled: (on) => page.switchMeter(on)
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
