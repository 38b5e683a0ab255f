"""Reads the client as a screen reader does, through pyatspi on the bus its environment names, and
prints JSON: `tree` (every object of the Quorveth application, depth first, with its depth, role,
name, description, states, text and actions), `listen SECONDS` (the text-changed:insert events meanwhile),
`act NAME [ROLE]` (the first object so named, of that role if given, does its first action), `focused` (the focused object)."""

import json
import sys

import pyatspi
from gi.repository import GLib


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name and app.name.lower().startswith("quorveth"):
            return app
    return None


def describe(obj, depth=0):
    entry = {"role": obj.getRoleName(), "name": obj.name or "", "description": obj.description or "", "depth": depth,
             "states": sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())}
    try:
        text = obj.queryText()
        count = text.characterCount
        entry["text"] = text.getText(max(0, count - 4000), count)
        entry["length"] = count
    except NotImplementedError:
        pass
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["extents"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    try:
        action = obj.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    return entry


def walk(obj, out, depth=0):
    if obj is None or depth > 40:
        return
    out.append(describe(obj, depth))
    for i in range(obj.childCount):
        walk(obj.getChildAtIndex(i), out, depth + 1)


def objects():
    app = application()
    found = []
    if app is not None:
        walk(app, found)
    return app, found


def find_named(obj, name, role=None, depth=0):
    if obj is None or depth > 40:
        return None
    if obj.name == name and (role is None or obj.getRoleName() == role):
        return obj
    for i in range(obj.childCount):
        hit = find_named(obj.getChildAtIndex(i), name, role, depth + 1)
        if hit is not None:
            return hit
    return None


def main():
    command = sys.argv[1]
    if command == "tree":
        print(json.dumps(objects()[1]))
    elif command == "act":
        target = find_named(application(), sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
        ok = target is not None and target.queryAction().doAction(0)
        print(json.dumps(bool(ok)))
    elif command == "listen":
        events = []

        def heard(event):
            if event.source is not None and event.source.getApplication() is not None and \
                    (event.source.getApplication().name or "").lower().startswith("quorveth"):
                events.append({"type": event.type, "offset": event.detail1, "length": event.detail2,
                               "text": event.any_data if isinstance(event.any_data, str) else "",
                               "role": event.source.getRoleName()})

        pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert")
        # Walking the tree makes the objects, as a screen reader's first look does.
        objects()
        print("listening", file=sys.stderr, flush=True)
        GLib.timeout_add(int(float(sys.argv[2]) * 1000), lambda: pyatspi.Registry.stop())
        pyatspi.Registry.start()
        print(json.dumps(events))
    elif command == "focused":
        print(json.dumps([o for o in objects()[1] if "focused" in o["states"]]))


if __name__ == "__main__":
    main()
