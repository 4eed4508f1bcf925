"""Sends one SMS through Mivora.dll (libMivora.so on Linux), the library in this package.

    import mivora
    outcome = mivora.send("1199998888", "Olá, mundo")
    if outcome.accepted: ...           # outcome.text: the message id
    elif outcome.outcome_class == mivora.MAYBE_SENT: ...   # check before sending it again

Mivora.ini is read from the current working directory on every call. A call blocks
its thread until the exchange is over; calls on different threads are independent.
"""
import collections
import ctypes
import os
import threading

from ._host_text import HostText, copy_text
from ._outcome import ACCEPTED, MAYBE_SENT, NOT_SENT, outcome_of

__all__ = ["send", "Outcome", "ACCEPTED", "NOT_SENT", "MAYBE_SENT"]

Outcome = collections.namedtuple("Outcome", "accepted text outcome_class")
Outcome.__doc__ = """accepted: the gateway took the message; text: the library's outcome text; outcome_class:
ACCEPTED, NOT_SENT (sending again is safe) or MAYBE_SENT (check before sending again), by the one outcome rule
(_outcome.py, the rule's Python copy, packed from examples/python/mivora_outcome.py)"""

_library = None
_library_lock = threading.Lock()


def _send_function():
    global _library
    with _library_lock:
        if _library is None:
            folder = os.path.dirname(os.path.abspath(__file__))
            if os.name == "nt":
                _library = ctypes.WinDLL(os.path.join(folder, "Mivora.dll"))  # stdcall on 32-bit
            else:
                _library = ctypes.CDLL(os.path.join(folder, "libMivora.so"))
            function = _library.SendSMS
            function.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]
            function.restype = ctypes.c_int32
        return _library.SendSMS


# Python has no atomic decrement to release a text with, so each thread passes its
# Retorno back to its next call, which frees the text it held. A thread that ends
# leaves its last text to the next call of any thread: memory stays flat however
# many threads come and go.
_orphans = []  # list.append and list.pop are atomic: safe from a finalizer


class _Retorno:
    def __init__(self):
        self.value = ctypes.c_void_p(None)

    def __del__(self, orphans=_orphans):  # the list itself: module globals may be gone at exit
        if self.value.value:
            orphans.append(self.value.value)


_per_thread = threading.local()


def _retorno_of_this_thread():
    retorno = getattr(_per_thread, "retorno", None)
    if retorno is None:
        retorno = _per_thread.retorno = _Retorno()
    if not retorno.value.value:
        try:
            retorno.value.value = _orphans.pop()
        except IndexError:
            pass
    return retorno


def send(number, message):
    """Sends message to number (10 characters); returns an Outcome."""
    send_sms = _send_function()
    number_text = HostText(number)
    message_text = HostText(message)
    retorno = _retorno_of_this_thread()
    result = send_sms(number_text.pointer, message_text.pointer, ctypes.byref(retorno.value))
    text = copy_text(retorno.value.value)
    return Outcome(result == 1, text, outcome_of(result, text))
