#!/usr/bin/env python3
"""Reads the import tables of every .exe and .dll of the Windows package and
fails when one imports a DLL that is neither in the package's bin folder
(where Windows looks first, the programs' own folder) nor one of Windows'
own system DLLs.

  check_imports.py OBJDUMP PACKAGE.zip [--without NAME]

--without NAME leaves the package's file NAME out, as a package that forgot
it: the check must then fail (the test of the check itself).

Prints one line per file with what it imports from the package, and one line
per import that Windows would not find.
"""
import os
import subprocess
import sys
import tempfile
import zipfile

# Windows' own DLLs, as every Windows that Qt 6 runs on (10 and later) has
# them in its system folder.
SYSTEM_DLLS = {
    "advapi32.dll", "authz.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll",
    "d3d9.dll", "d3d11.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll",
    "imm32.dll", "iphlpapi.dll", "kernel32.dll", "mpr.dll", "msvcrt.dll", "netapi32.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "secur32.dll", "setupapi.dll", "shcore.dll",
    "shell32.dll",
    "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll",
    "winmm.dll", "winspool.drv", "ws2_32.dll", "wtsapi32.dll",
}


def imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                         text=True).stdout
    return [line.split("DLL Name:", 1)[1].strip() for line in out.splitlines()
            if "DLL Name:" in line]


def system(name):
    # The API sets: names Windows resolves to its own libraries.
    return name in SYSTEM_DLLS or name.startswith(("api-ms-win-", "ext-ms-win-"))


def main(argv):
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != "--without"):
        print(__doc__, file=sys.stderr)
        return 2
    objdump, package = argv[1], argv[2]
    without = argv[4].lower() if len(argv) == 5 else None
    missing = 0
    checked = 0
    with tempfile.TemporaryDirectory() as folder:
        with zipfile.ZipFile(package) as archive:
            archive.extractall(folder)
        if without:
            for root, _, files in os.walk(folder):
                for f in files:
                    if f.lower() == without:
                        os.remove(os.path.join(root, f))
        bins = [os.path.join(root, d) for root, dirs, _ in os.walk(folder)
                for d in dirs if d == "bin"]
        if len(bins) != 1:
            print(f"FAIL the package has {len(bins)} bin folders, not one")
            return 1
        beside = {f.lower() for f in os.listdir(bins[0]) if f.lower().endswith(".dll")}
        for root, _, files in os.walk(folder):
            for f in sorted(files):
                if not f.lower().endswith((".exe", ".dll")):
                    continue
                path = os.path.join(root, f)
                shown = os.path.relpath(path, folder)
                names = [n.lower() for n in imports(objdump, path)]
                checked += 1
                ours = [n for n in names if n in beside]
                print(f"ok   {shown}: {', '.join(ours) if ours else 'system DLLs only'}")
                for n in names:
                    if n not in beside and not system(n):
                        print(f"FAIL {shown} imports {n}, which is neither in bin nor Windows'")
                        missing += 1
    if checked == 0:
        print("FAIL the package holds no program and no library")
        return 1
    print(f"{checked} files, {missing} imports Windows would not find")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
