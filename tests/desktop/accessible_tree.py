"""Reads an application's windows over AT-SPI, the way a screen reader does.

Usage: accessible_tree.py APPLICATION STEP...

The steps run in order; TITLE is a top-level window's accessible name and NAME
a control's:
  show:TITLE        waits until the window shows, then prints its tree
  press:TITLE>NAME  does the press action of the control, as a reader's user would
  close:TITLE>NAME  presses the control and waits until the window is gone
  keys:TITLE>KEYS   gives the window the keyboard focus and types KEYS (xdotool's names)
  menu:TITLE>NAME   right-clicks the control, which opens the window's context menu
  pick:NAME         clicks the item of the context menu just opened

Each node of a tree is one line of tab-separated fields: the window's title, the
depth, the role, the name, the description, the states "showing" and
"focusable" where they hold, and the names of the labels the node is labelled
by. Exits with 1, saying why on standard error, when a
window or control does not turn up within the time allowed.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WAIT_SECONDS = 20


class Missing(Exception):
    pass


def one_line(text):
    return (text or "").replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def top_level(app_name, title):
    app = application(app_name)
    if app is None:
        return None
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is not None and window.name == title and showing(window):
            return window
    return None


def descendants(node):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield child
            yield from descendants(child)


def control(window, name):
    for node in descendants(window):
        if node.name == name and showing(node):
            return node
    return None


def wait_for(what, find):
    # The tree is read again until the node is there: a node that turns up
    # stays, so no reading can miss it.
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        found = find()
        if found is not None:
            return found
        if time.monotonic() > deadline:
            raise Missing(what)
        time.sleep(0.05)


def labels(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def print_tree(title, node, depth=0):
    state = node.getState()
    states = [word for word, held in (("showing", state.contains(pyatspi.STATE_SHOWING)),
                                      ("focusable", state.contains(pyatspi.STATE_FOCUSABLE)))
              if held]
    fields = [title, str(depth), node.getRoleName(), node.name, node.description,
              " ".join(states), "|".join(labels(node))]
    print("\t".join(one_line(field) for field in fields), flush=True)
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            print_tree(title, child, depth + 1)


def press(node):
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    for index, name in enumerate(names):
        if name.lower() in ("press", "click", "activate"):
            action.doAction(index)
            return
    raise Missing("a press action on %r (it has %s)" % (node.name, names))


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def xdotool(*words):
    try:
        return subprocess.run(["xdotool", *words], check=True, capture_output=True, text=True,
                              timeout=WAIT_SECONDS).stdout
    except subprocess.TimeoutExpired:
        raise Missing("xdotool %s to finish" % " ".join(words))
    except subprocess.CalledProcessError:
        raise Missing("xdotool %s to succeed" % " ".join(words))


def click(node, button):
    x, y = centre(node)
    xdotool("mousemove", "--sync", str(x), str(y), "click", str(button))


def give_focus(title):
    windows = xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()
    if not windows:
        raise Missing("an X window named %r" % title)
    xdotool("windowfocus", "--sync", windows[0])


def open_menu():
    # An open context menu is no child of the application: it is found
    # through the item that takes the focus when Down is typed into it.
    menus = []

    def focused(event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_MENU_ITEM:
            menus.append(event.source.parent)
            pyatspi.Registry.stop()

    def type_down():
        xdotool("key", "Down")
        return False

    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    GLib.idle_add(type_down)
    GLib.timeout_add_seconds(WAIT_SECONDS, pyatspi.Registry.stop)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(focused, "object:state-changed:focused")
    if not menus:
        raise Missing("an open context menu")
    return menus[0]


def run(app_name, step):
    verb, _, argument = step.partition(":")
    if verb == "show":
        window = wait_for("the window %r" % argument, lambda: top_level(app_name, argument))
        print_tree(argument, window)
        return
    if verb == "pick":
        item = control(open_menu(), argument)
        if item is None:
            raise Missing("the menu item %r" % argument)
        click(item, 1)
        return
    title, _, name = argument.partition(">")
    window = wait_for("the window %r" % title, lambda: top_level(app_name, title))
    if verb == "keys":
        give_focus(title)
        wait_for("the window %r active" % title,
                 lambda: window if window.getState().contains(pyatspi.STATE_ACTIVE) else None)
        xdotool("key", "--clearmodifiers", name)
        return
    node = wait_for("the control %r in %r" % (name, title), lambda: control(window, name))
    if verb == "press":
        press(node)
    elif verb == "close":
        press(node)
        wait_for("the window %r gone" % title,
                 lambda: True if top_level(app_name, title) is None else None)
    elif verb == "menu":
        click(node, 3)
    else:
        raise Missing("a step named %r" % verb)


def main():
    app_name = sys.argv[1]
    try:
        for step in sys.argv[2:]:
            run(app_name, step)
    except Missing as missing:
        print("not found: %s" % missing, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
