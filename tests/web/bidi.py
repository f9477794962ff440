"""A small WebDriver BiDi client for Firefox, over the websocket that Firefox opens on
`--remote-debugging-port` (Debian has no geckodriver).

`Driver` answers the few calls of Selenium's WebDriver that the page's tests make (get, title,
page_source, execute_script, execute_async_script, find_element's text and click,
save_screenshot, set_window_size, a second tab and back, quit), each as one BiDi command or
two, so that the same test bodies drive Chromium, WebKitGTK and Firefox alike; `perform` takes
WebDriver's input actions as they are.
"""

import base64
import itertools
import json

import websocket


class BiDiError(Exception):
    pass


class JavascriptError(BiDiError):
    pass


def local_value(value):
    """A Python value as a script argument (BiDi's LocalValue)."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [local_value(item) for item in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[key, local_value(item)]
                                            for key, item in value.items()]}
    raise TypeError(f"no script argument for {value!r}")


SPECIAL_NUMBERS = {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"),
                   "-Infinity": float("-inf")}


def python_value(remote):
    """A script's result (BiDi's RemoteValue) as Selenium would give it."""
    kind = remote["type"]
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        return SPECIAL_NUMBERS.get(remote["value"], remote["value"])
    if kind in ("string", "boolean", "bigint"):
        return remote["value"]
    if kind in ("array", "set", "nodelist", "htmlcollection"):
        return [python_value(item) for item in remote.get("value", [])]
    if kind in ("object", "map"):
        return {key if isinstance(key, str) else python_value(key): python_value(item)
                for key, item in remote.get("value", [])}
    return remote


class Connection:
    """One websocket to the browser; commands wait for their answer, events are kept."""

    def __init__(self, url, timeout):
        # Firefox refuses a websocket that names an origin it was not told to allow.
        self.socket = websocket.create_connection(url, timeout=timeout, suppress_origin=True)
        self.ids = itertools.count(1)
        self.events = []

    def command(self, method, **params):
        number = next(self.ids)
        self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == number:
                break
            if message.get("type") == "event":
                self.events.append(message)
        if message.get("type") == "error":
            raise BiDiError(f"{method}: {message.get('error')}: {message.get('message')}")
        return message["result"]

    def close(self):
        self.socket.close()


class _SwitchTo:
    def __init__(self, driver):
        self.driver = driver

    def new_window(self, kind="tab"):
        made = self.driver.bidi.command("browsingContext.create", type=kind)
        self.driver.current_window_handle = made["context"]

    def window(self, handle):
        self.driver.current_window_handle = handle
        self.driver.bidi.command("browsingContext.activate", context=handle)


class _Element:
    """An element found by a CSS selector: its text as a person sees it, and a click on it."""

    def __init__(self, driver, selector):
        self.driver, self.selector = driver, selector

    @property
    def text(self):
        # Read in a realm of the client's own, which runs also where the page's scripts are off.
        answer = self.driver.bidi.command(
            "script.callFunction", functionDeclaration="s => document.querySelector(s).innerText",
            arguments=[local_value(self.selector)],
            target={"context": self.driver.current_window_handle, "sandbox": "tests"},
            awaitPromise=False)
        return python_value(answer["result"])

    def click(self):
        x, y = self.driver.execute_script(
            "const e = document.querySelector(arguments[0]); e.scrollIntoView({block: 'nearest'});"
            " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]",
            self.selector)
        self.driver.perform([{"type": "pointer", "id": "mouse",
                              "parameters": {"pointerType": "mouse"},
                              "actions": [{"type": "pointerMove", "x": round(x), "y": round(y),
                                           "origin": "viewport"},
                                          {"type": "pointerDown", "button": 0},
                                          {"type": "pointerUp", "button": 0}]}])


class Driver:
    """Selenium's WebDriver calls that the tests make, over one BiDi session."""

    def __init__(self, url, timeout):
        self.bidi = Connection(url, timeout)
        self.bidi.command("session.new", capabilities={})
        first = self.bidi.command("browsingContext.getTree", maxDepth=0)["contexts"][0]
        # The tab a headless Firefox starts with never gets the focus, so its page would get
        # no focus or blur events; a tab opened over the session does.
        self.current_window_handle = self.bidi.command("browsingContext.create",
                                                       type="tab")["context"]
        self.bidi.command("browsingContext.close", context=first["context"])
        self.switch_to = _SwitchTo(self)

    def _call(self, function, arguments, wait):
        answer = self.bidi.command(
            "script.callFunction", functionDeclaration=function,
            arguments=[local_value(argument) for argument in arguments],
            target={"context": self.current_window_handle}, awaitPromise=wait,
            resultOwnership="none")
        if answer["type"] == "exception":
            details = answer["exceptionDetails"]
            raise JavascriptError(f"{details.get('text')}\n{details.get('stackTrace')}")
        return python_value(answer["result"])

    def execute_script(self, script, *arguments):
        return self._call(f"function() {{ {script}\n}}", arguments, wait=False)

    def execute_async_script(self, script, *arguments):
        # As Selenium's: the script's last argument is the callback that gives its result.
        return self._call("function(...args) { return new Promise(done => {"
                          f" (function() {{ {script}\n}}).apply(this, [...args, done]); }}); }}",
                          arguments, wait=True)

    @property
    def title(self):
        return self.execute_script("return document.title")

    @property
    def page_source(self):
        return self.execute_script("return document.documentElement.outerHTML")

    def get(self, url):
        self.bidi.command("browsingContext.navigate", context=self.current_window_handle,
                          url=url, wait="complete")

    def find_element(self, by, value):
        if by not in ("css selector", "tag name"):
            raise BiDiError(f"find_element by {by} is not offered")
        return _Element(self, value)

    def perform(self, sources):
        """WebDriver's input actions, one list per input source, run together."""
        self.bidi.command("input.performActions", context=self.current_window_handle,
                          actions=sources)

    def set_window_size(self, width, height):
        self.bidi.command("browsingContext.setViewport", context=self.current_window_handle,
                          viewport={"width": width, "height": height})

    def save_screenshot(self, path):
        shot = self.bidi.command("browsingContext.captureScreenshot",
                                 context=self.current_window_handle)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        return True

    def close(self):
        self.bidi.command("browsingContext.close", context=self.current_window_handle)

    def quit(self):
        try:
            self.bidi.command("session.end")
        finally:
            self.bidi.close()
