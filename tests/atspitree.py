"""Reading and driving the program through its accessibility tree, for the tests that use
Debian's python3-pyatspi (hence the system Python)."""

import importlib

from xsession import Failure


class _Pyatspi:
    """pyatspi, imported when first used: the import reaches the accessibility bus, which
    must be the session's, so it comes after the session is adopted."""

    def __getattr__(self, name):
        return getattr(importlib.import_module("pyatspi"), name)


pyatspi = _Pyatspi()


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def application_of(program):
    """The accessible application of the program's process, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    # The desktop's children are cached and can miss a program that came after another.
    desktop.clear_cache()
    for app in desktop:
        if app is not None and app.get_process_id() == program.pid:
            return app
    return None


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def panels(tree):
    """The result panels by the label that names them, with their texts."""
    return {labelled_by(node): text_of(node) for node in tree
            if node.getRole() == pyatspi.ROLE_LABEL and labelled_by(node)}


def control(root, name):
    """The one control named `name` under root: a caption that names a field reads as that
    name too, so the control is the one that is not a label."""
    found = [node for node in walk(root)
             if node.name == name and node.getRole() != pyatspi.ROLE_LABEL]
    if len(found) != 1:
        raise Failure(f"{len(found)} controls named {name!r}, expected one")
    return found[0]


def press(node):
    """The control's Press action, as a screen reader's user presses it."""
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Press" not in names:
        raise Failure(f"{node.name!r} offers no Press action: {names}")
    action.doAction(names.index("Press"))
