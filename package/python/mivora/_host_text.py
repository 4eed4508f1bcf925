"""The library's counted UTF-16 strings.

A 12-byte header (code page 1200, element size 2, reference count, length in units)
in front of the units and a 0 unit; a text is addressed by its first unit.
"""
import ctypes
import struct

_HEADER = struct.Struct("<HHii")
_UTF16_CODE_PAGE = 1200


class HostText:
    """A host string in memory owned by Python; keep it alive during the call."""

    def __init__(self, text):
        units = text.encode("utf-16-le")
        self._block = ctypes.create_string_buffer(
            _HEADER.pack(_UTF16_CODE_PAGE, 2, 1, len(units) // 2) + units + b"\0\0", _HEADER.size + len(units) + 2)
        self.pointer = ctypes.c_void_p(ctypes.addressof(self._block) + _HEADER.size)


def copy_text(pointer):
    """Copies a host string given by the address of its first unit."""
    if not pointer:
        return ""
    _, element_size, _, length = _HEADER.unpack(ctypes.string_at(pointer - _HEADER.size, _HEADER.size))
    return ctypes.string_at(pointer, length * element_size).decode("utf-16-le" if element_size == 2 else "latin-1")
