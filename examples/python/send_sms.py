#!/usr/bin/env python3
"""Sends one SMS through Mivora.dll (or the Linux build, libMivora.so) with ctypes.

    python3 send_sms.py [--library PATH] [--repeat N] NUMBER MESSAGE

The library takes its texts as counted UTF-16 host strings: a 12-byte header
(code page, element size, reference count, length) followed by the UTF-16 code
units and a 0 terminator; the pointer passed addresses the first code unit. The
outcome comes back the same way in Retorno. It belongs to the library: read it,
copy it, never free it. Each thread keeps its own Retorno variable and passes it
back to its next call, which frees the text it held: a program sending in a loop
keeps its memory flat, on 32-bit and 64-bit Windows and on Linux alike, with no
atomic operation of its own (64-bit Windows exports no InterlockedDecrement). The
last text of a thread goes when the library is unloaded. Mivora.ini is read from
the current working directory. --repeat sends N times and prints the last outcome.
"""
import argparse
import ctypes
import os
import struct
import sys
import threading

HEADER = struct.Struct("<HHii")  # code page, element size, reference count, length
UTF16_CODE_PAGE = 1200


class HostText:
    """A UTF-16 host string in memory owned by Python; keep it alive during the call."""

    def __init__(self, text):
        units = text.encode("utf-16-le")
        self._block = ctypes.create_string_buffer(
            HEADER.pack(UTF16_CODE_PAGE, 2, 1, len(units) // 2) + units + b"\0\0", HEADER.size + len(units) + 2)
        self.pointer = ctypes.c_void_p(ctypes.addressof(self._block) + HEADER.size)


def read_host_text(pointer):
    """Copies a host string given by the address of its first code unit."""
    if not pointer:
        return ""
    _, element_size, _, length = HEADER.unpack(ctypes.string_at(pointer - HEADER.size, HEADER.size))
    return ctypes.string_at(pointer, length * element_size).decode("utf-16-le" if element_size == 2 else "latin-1")


# One Retorno per thread: a variable must never be used by two threads at once.
_retorno = threading.local()


def _retorno_of_this_thread():
    if not hasattr(_retorno, "value"):
        _retorno.value = ctypes.c_void_p(None)  # empty: the library never frees what it did not make
    return _retorno.value


def load_library(path):
    if os.name == "nt":
        return ctypes.WinDLL(path)  # __stdcall, as the 32-bit DLL exports it
    return ctypes.CDLL(path)


def send_sms(library, number, message):
    """Returns (sent, outcome text)."""
    send = library.SendSMS
    send.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]
    send.restype = ctypes.c_int32
    number_text = HostText(number)
    message_text = HostText(message)
    retorno = _retorno_of_this_thread()  # the previous outcome goes back in; the library frees it
    result = send(number_text.pointer, message_text.pointer, ctypes.byref(retorno))
    return result == 1, read_host_text(retorno.value)


def main():
    parser = argparse.ArgumentParser(description="Send one SMS through Mivora.")
    parser.add_argument("--library", default="Mivora.dll" if os.name == "nt" else "libMivora.so",
                        help="path of the library (default: found by the system's loader)")
    parser.add_argument("--repeat", type=int, default=1, metavar="N", help="send N times, print the last outcome")
    parser.add_argument("number", help="destination mobile number, exactly 10 characters")
    parser.add_argument("message", help="the text, at most 160 characters")
    arguments = parser.parse_args()
    if arguments.repeat < 1:
        parser.error("--repeat needs a count of 1 or more")
    library = load_library(arguments.library)
    for _ in range(arguments.repeat):
        sent, outcome = send_sms(library, arguments.number, arguments.message)
    sys.stdout.buffer.write(outcome.encode("utf-8") + b"\n")
    return 0 if sent else 1


if __name__ == "__main__":
    sys.exit(main())
