// SendSms [--repeat N] NUMBER MESSAGE: sends one SMS through Mivora.dll (libMivora.so
// under mono on Linux) and prints the outcome text. Exit code 0 when sent, 1 when not,
// 2 on a usage error. --repeat sends N times, as a program sending in a loop does, and
// prints the last outcome; memory stays flat however many calls it makes.
//
// A 32-bit process needs the 32-bit Mivora.dll and a 64-bit process the 64-bit one;
// a program built AnyCPU runs as a 64-bit process on 64-bit Windows. Mivora.ini is
// read from the current working directory.
//
//   mcs -out:SendSms.exe SendSms.cs        (or any C# compiler; no unsafe code)
using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

namespace MivoraExample
{
    // A host string in managed memory: a 12-byte header (code page 1200, element size 2,
    // reference count 1, length), the UTF-16 code units and a 0 terminator, in an array
    // pinned while the library may read it. The pointer passed addresses the first unit.
    sealed class HostText : IDisposable
    {
        const int HeaderSize = 12;
        GCHandle block;

        public HostText(string text)
        {
            byte[] bytes = new byte[HeaderSize + (text.Length + 1) * 2];
            BitConverter.GetBytes((ushort)1200).CopyTo(bytes, 0);
            BitConverter.GetBytes((ushort)2).CopyTo(bytes, 2);
            BitConverter.GetBytes(1).CopyTo(bytes, 4);
            BitConverter.GetBytes(text.Length).CopyTo(bytes, 8);
            Encoding.Unicode.GetBytes(text, 0, text.Length, bytes, HeaderSize);
            block = GCHandle.Alloc(bytes, GCHandleType.Pinned);
        }

        public IntPtr Pointer
        {
            get { return new IntPtr(block.AddrOfPinnedObject().ToInt64() + HeaderSize); }
        }

        public void Dispose()
        {
            if (block.IsAllocated) block.Free();
        }
    }

    // One sender per thread: it keeps the last outcome in its own Retorno and passes it
    // back to the next call, which is how the library gets its texts back. A Retorno
    // must never be used by two threads at once.
    sealed class Mivora
    {
        // Winapi: stdcall for the 32-bit DLL, the platform's only convention elsewhere.
        // Retorno is an IntPtr, never a string: the text belongs to the library, and a
        // string marshaller would free it with the host's allocator.
        [DllImport("Mivora", EntryPoint = "SendSMS", CallingConvention = CallingConvention.Winapi,
                   ExactSpelling = true)]
        static extern int SendSMS(IntPtr number, IntPtr message, ref IntPtr retorno);

        // The library's text from the previous call; it frees it when it gets it back.
        IntPtr retorno = IntPtr.Zero;

        // Returns true when sent; outcome gets a copy of Retorno. Retorno itself is never
        // freed here: passed back on the next call, the library frees it; the last one
        // goes when the library is unloaded (with the process).
        public bool Send(string number, string message, out string outcome)
        {
            using (HostText n = new HostText(number))
            using (HostText m = new HostText(message))
            {
                int result = SendSMS(n.Pointer, m.Pointer, ref retorno);
                outcome = CopyText(retorno);
                return result == 1;
            }
        }

        static string CopyText(IntPtr text)
        {
            if (text == IntPtr.Zero) return "";
            int length = Marshal.ReadInt32(new IntPtr(text.ToInt64() - 4));
            return Marshal.PtrToStringUni(text, length);
        }
    }

    static class Program
    {
        static int Main(string[] args)
        {
            int times = 1;
            if (args.Length == 4 && args[0] == "--repeat")
            {
                if (!int.TryParse(args[1], out times) || times < 1) times = 0;
                args = new string[] { args[2], args[3] };
            }
            if (args.Length != 2 || times < 1)
            {
                Console.Error.WriteLine("usage: SendSms [--repeat N] NUMBER MESSAGE");
                return 2;
            }
            Mivora mivora = new Mivora();
            string outcome = "";
            bool sent = false;
            for (int i = 0; i < times; i++) sent = mivora.Send(args[0], args[1], out outcome);
            // UTF-8 whatever the console's settings, as the other examples write it.
            byte[] line = new UTF8Encoding(false).GetBytes(outcome + "\n");
            using (Stream stdout = Console.OpenStandardOutput())
            {
                stdout.Write(line, 0, line.Length);
            }
            return sent ? 0 : 1;
        }
    }
}
