using System;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace Mivora
{
    // The library's counted UTF-16 strings: a 12-byte header (code page 1200, element
    // size 2, reference count, length in units) in front of the units and a 0 unit; a
    // text is addressed by its first unit. A host's text lives in a pinned managed
    // array for the call; the library's outcome text is copied and then released.
    static class HostText
    {
        const int HeaderSize = 12;

        // The pinned block and the address of its first unit.
        public static GCHandle Pin(string text, out IntPtr pointer)
        {
            byte[] bytes = new byte[HeaderSize + (text.Length + 1) * 2];
            BitConverter.GetBytes((ushort)1200).CopyTo(bytes, 0);
            BitConverter.GetBytes((ushort)2).CopyTo(bytes, 2);
            BitConverter.GetBytes(1).CopyTo(bytes, 4);
            BitConverter.GetBytes(text.Length).CopyTo(bytes, 8);
            Encoding.Unicode.GetBytes(text, 0, text.Length, bytes, HeaderSize);
            GCHandle block = GCHandle.Alloc(bytes, GCHandleType.Pinned);
            pointer = new IntPtr(block.AddrOfPinnedObject().ToInt64() + HeaderSize);
            return block;
        }

        public static string Copy(IntPtr text)
        {
            if (text == IntPtr.Zero) return "";
            int length = Marshal.ReadInt32(new IntPtr(text.ToInt64() - 4));
            return Marshal.PtrToStringUni(text, length);
        }

        // Gives an outcome text back to the library: an atomic decrement of its count
        // (a constant, count -1, is left alone); the library frees it on a later call.
        public static unsafe void Release(ref IntPtr text)
        {
            if (text == IntPtr.Zero) return;
            int* count = (int*)((byte*)text.ToPointer() - 8);
            if (Volatile.Read(ref *count) >= 1) Interlocked.Decrement(ref *count);
            text = IntPtr.Zero;
        }
    }
}
