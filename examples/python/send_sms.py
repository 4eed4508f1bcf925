#!/usr/bin/env python3
"""Sends one SMS through Mivora.dll (or the Linux build, libMivora.so) with ctypes.

    python3 send_sms.py [--library PATH] NUMBER MESSAGE

The library takes its texts as counted UTF-16 host strings: a 12-byte header
(code page, element size, reference count, length) followed by the UTF-16 code
units and a 0 terminator; the pointer passed addresses the first code unit. The
outcome comes back the same way in Retorno. It belongs to the library: read it,
copy it, never free it, and give it back with release_outcome (an atomic decrement
of its count) so that a program sending in a loop keeps its memory flat; the
library frees it on a later call. Mivora.ini is read from the current working
directory.
"""
import argparse
import ctypes
import ctypes.util
import functools
import os
import struct
import sys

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


@functools.lru_cache(maxsize=None)
def _atomic_decrement():
    """A function that atomically decrements the 32-bit count at an address."""
    if os.name == "nt":
        decrement = ctypes.windll.kernel32.InterlockedDecrement  # exported by the 32-bit kernel32
        decrement.argtypes = [ctypes.c_void_p]
        return decrement
    try:
        fetch_sub = ctypes.CDLL(ctypes.util.find_library("atomic") or "libatomic.so.1").__atomic_fetch_sub_4
    except (OSError, AttributeError):
        return _plain_decrement
    fetch_sub.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_int]
    fetch_sub.restype = ctypes.c_uint32
    return lambda address: fetch_sub(address, 1, 4)  # 4: acquire and release order


def _plain_decrement(address):
    """Without an atomic decrement at hand: safe while no other thread holds the
    same text, which is true of a Retorno used only by this module."""
    ctypes.c_int32.from_address(address).value -= 1


def release_outcome(retorno):
    """Gives up the outcome held in retorno (a ctypes.c_void_p) once it is read:
    decrements its reference count atomically (a constant is left alone) and empties
    the variable. The library frees the text on a later call or when it unloads."""
    if not retorno.value:
        return
    count = retorno.value - HEADER.size + 4  # the address of the reference count
    if ctypes.c_int32.from_address(count).value >= 1:
        _atomic_decrement()(count)
    retorno.value = None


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
    retorno = ctypes.c_void_p(None)  # empty: the library never frees what it did not make
    result = send(number_text.pointer, message_text.pointer, ctypes.byref(retorno))
    outcome = read_host_text(retorno.value)
    release_outcome(retorno)  # given back: called in a loop, memory stays flat
    return result == 1, outcome


def main():
    parser = argparse.ArgumentParser(description="Send one SMS through Mivora.")
    parser.add_argument("--library", default="Mivora.dll" if os.name == "nt" else "libMivora.so",
                        help="path of the library (default: found by the system's loader)")
    parser.add_argument("number", help="destination mobile number, exactly 10 characters")
    parser.add_argument("message", help="the text, at most 160 characters")
    arguments = parser.parse_args()
    sent, outcome = send_sms(load_library(arguments.library), arguments.number, arguments.message)
    sys.stdout.buffer.write(outcome.encode("utf-8") + b"\n")
    return 0 if sent else 1


if __name__ == "__main__":
    sys.exit(main())
