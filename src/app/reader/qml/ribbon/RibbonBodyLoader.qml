import QtQuick

// A ribbon tab's body built the first time its tab is chosen (the ribbon sets `active` then) and kept from then
// on. It spans the ribbon's content host as a body does, and is as tall as the body it holds.
Loader {
    active: false
    width: parent ? parent.width : implicitWidth
    height: implicitHeight
}
