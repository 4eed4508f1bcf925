using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Mivora
{
    // Mivora.dll for this process's bitness, loaded before the first call. The package's
    // build targets copy both DLLs into x86\ and x64\ of the program's folder (.NET
    // Framework projects do not copy runtimes\*\native), so an AnyCPU program picks its
    // own at run time; once loaded, the DllImport of "Mivora" binds to that module.
    // Elsewhere (mono on Linux, a DLL beside the program) the system's own search finds
    // the library by its name.
    static class NativeLibrary
    {
        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryW(string path);

        static readonly object Gate = new object();
        static bool loaded;

        public static void EnsureLoaded()
        {
            if (Environment.OSVersion.Platform != PlatformID.Win32NT) return;
            lock (Gate)
            {
                if (loaded) return;
                string folder = IntPtr.Size == 8 ? "x64" : "x86";
                foreach (string root in Roots())
                {
                    string path = Path.Combine(Path.Combine(root, folder), "Mivora.dll");
                    if (!File.Exists(path)) continue;
                    if (LoadLibraryW(path) == IntPtr.Zero)
                        throw new DllNotFoundException(path + " did not load (error " + Marshal.GetLastWin32Error() + ")");
                    break;
                }
                loaded = true;
            }
        }

        // The assembly's own folder (before any shadow copy), then the application's.
        static string[] Roots()
        {
            string own = "";
            try
            {
                own = Path.GetDirectoryName(new Uri(typeof(NativeLibrary).Assembly.CodeBase).LocalPath);
            }
            catch (Exception)
            {
                own = Path.GetDirectoryName(typeof(NativeLibrary).Assembly.Location);
            }
            return new string[] { own ?? "", AppDomain.CurrentDomain.BaseDirectory ?? "" };
        }
    }
}
