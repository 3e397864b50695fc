#!/usr/bin/python3
"""Drives the real window through the accessibility bus, as a screen reader or
an automation tool would: finds the logon dialog, types the folder, presses
Connect, closes the start dialog, and lists every control of the main window
with its role and name. Exits 1 when a control people click or read has no
name, or when the logon does not reach the tree.
Run by tools/a11y_check.sh (Xvfb, D-Bus and the accessibility bus).
  a11y_check.py PROGRAM DBFFOLDER"""
import subprocess
import sys
import time

import pyatspi

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
}


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_app(name, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == name.lower():
                return app
        time.sleep(0.3)
    raise SystemExit("application %r not on the accessibility bus" % name)


def find(app, role, name, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        for node, _ in walk(app):
            if node.getRole() == role and node.name == name:
                return node
        time.sleep(0.3)
    raise SystemExit("no %s named %r" % (pyatspi.Role(role).value_name if False else role, name))


def press(node):
    action = node.queryAction()
    action.doAction(0)


def report(title, root):
    unnamed = []
    print("== %s" % title)
    for node, depth in walk(root):
        role = node.getRole()
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            continue
        print("%s%s %r" % ("  " * depth, node.getRoleName(), node.name))
        if role in CONTROL_ROLES and not node.name.strip():
            unnamed.append("%s under %r" % (node.getRoleName(), node.parent.name if node.parent else ""))
    return unnamed


def main():
    program, folder = sys.argv[1], sys.argv[2]
    proc = subprocess.Popen([program])
    try:
        app = find_app("quorvane")
        dialog = find(app, pyatspi.ROLE_DIALOG, "Logon - Quorvane")
        unnamed = report("logon dialog", dialog)
        path = find(dialog, pyatspi.ROLE_TEXT, "DBF Path")
        path.queryEditableText().setTextContents(folder)
        press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Connect"))
        start = find(app, pyatspi.ROLE_DIALOG, "Start a task - Quorvane")
        unnamed += report("start dialog", start)
        press(find(start, pyatspi.ROLE_PUSH_BUTTON, "Close"))
        frame = None
        end = time.time() + 20
        while frame is None and time.time() < end:
            for node, _ in walk(app):
                if node.getRole() == pyatspi.ROLE_FRAME and node.name.startswith("Quorvane -- ") \
                        and "Not Logged On" not in node.name:
                    frame = node
            time.sleep(0.3)
        if frame is None:
            raise SystemExit("the main window's caption never showed the logon")
        unnamed += report("main window: " + frame.name, frame)
        tables = [n.name for n, _ in walk(frame) if n.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)]
        print("tree cells:", tables)
        # The first page of each export wizard, opened from its menu item.
        for action, page in (("Export Table To Excel", "Source"), ("Export Query To Excel", "Source"),
                             ("Export Tables To Excel", "Open Source"),
                             ("Export Similar Tables To 1 Sheet", "Open Source")):
            press(find(frame, pyatspi.ROLE_MENU_ITEM, action))
            wizard = find(app, pyatspi.ROLE_DIALOG, page)
            unnamed += report("wizard: " + action, wizard)
            press(find(wizard, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))
            time.sleep(0.5)
        # The SQL window, opened from its menu item, inside the main window.
        press(find(frame, pyatspi.ROLE_MENU_ITEM, "Sql Query"))
        find(frame, pyatspi.ROLE_PUSH_BUTTON, "Stop Execute")
        unnamed += report("main window with a SQL window", frame)
        if unnamed:
            print("UNNAMED:", *unnamed, sep="\n  ")
            return 1
        print("every control has a name")
        return 0
    finally:
        proc.terminate()
        proc.wait(10)


if __name__ == "__main__":
    sys.exit(main())
