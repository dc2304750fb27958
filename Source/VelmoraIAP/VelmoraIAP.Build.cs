// Build rules of the VelmoraIAP module.
//
// The module compiles the JSON library (json98) and the Base64 codec of the
// Android library's tree unchanged. The plug-in folder carries that tree beside
// Source/ (see docs/engine-plugin.md); Private/SharedJson98.cpp and
// Private/SharedBase64.cpp bring the two units into the module, because the
// engine compiles only the files under the module's own folder. The records'
// lists and conversions (IAPRecordLists.h, IAPRecordFields.h) are headers.
//
// On Android the module purchases through libVelmoraIAP.so: it links the
// prebuilt library of each ABI from Libraries/Android/<abi>/ (the NDK build of
// app/src/main/cpp, see Libraries/Android/README.md) and hands the packager
// VelmoraIAP_UPL.xml, which puts the libraries and the store's Java wrapper
// into the APK. A build that lacks any of them stops here with a message: a
// game never ships with purchases silently missing.

using System.IO;
using System.Text.RegularExpressions;
using UnrealBuildTool;

public class VelmoraIAP : ModuleRules
{
    // The ABIs the plug-in ships for, as UE4 and the NDK name them.
    static readonly string[] AndroidAbis = { "arm64-v8a", "armeabi-v7a", "x86" };

    public VelmoraIAP(ReadOnlyTargetRules Target) : base(Target)
    {
        PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

        // The shared units keep file-local helpers of their own; compiled one
        // file at a time they cannot meet the module's.
        bFasterWithoutUnity = true;

        PublicDependencyModuleNames.Add("Core");

        string PluginDir = Path.GetFullPath(Path.Combine(ModuleDirectory, "..", ".."));
        string SharedSourceDir = Path.Combine(PluginDir, "app", "src", "main", "cpp", "src");
        // Public: the records' header declares their members from the shared
        // lists (IAPRecordLists.h).
        PublicIncludePaths.Add(SharedSourceDir);

        // VelmoraIAPVersion.h, which the CMake builds generate, written from
        // the same version file and template into the plug-in's Intermediate/.
        string GeneratedDir = Path.GetFullPath(
            Path.Combine(PluginDir, "Intermediate", "VelmoraIAPVersion"));
        WriteVersionHeader(Path.GetDirectoryName(SharedSourceDir), GeneratedDir);
        PublicIncludePaths.Add(GeneratedDir);

        if (Target.Platform == UnrealTargetPlatform.Android)
        {
            AddAndroidLibrary(Path.Combine(PluginDir, "Libraries", "Android"));
        }
    }

    void AddAndroidLibrary(string LibraryDir)
    {
        foreach (string Abi in AndroidAbis)
        {
            string Library = Path.Combine(LibraryDir, Abi, "libVelmoraIAP.so");
            if (!File.Exists(Library))
            {
                throw new BuildException(
                    "Velmora IAP: {0} is missing. Build libVelmoraIAP.so for {1} with the NDK " +
                    "from app/src/main/cpp (Libraries/Android/README.md); without it the game " +
                    "could not purchase.", Library, Abi);
            }
            // The Android toolchain links each ABI against the folder named for it.
            PublicLibraryPaths.Add(Path.Combine(LibraryDir, Abi));
        }
        string Wrapper = Path.Combine(LibraryDir, "velmora-iap-wrapper.jar");
        if (!File.Exists(Wrapper))
        {
            throw new BuildException(
                "Velmora IAP: {0} is missing: put the store's Java wrapper there " +
                "(Libraries/Android/README.md).", Wrapper);
        }
        PublicAdditionalLibraries.Add("VelmoraIAP");

        AdditionalPropertiesForReceipt.Add(
            new ReceiptProperty("AndroidPlugin", Path.Combine(ModuleDirectory, "VelmoraIAP_UPL.xml")));
    }

    private static void WriteVersionHeader(string AndroidTreeDir, string GeneratedDir)
    {
        string VersionFile = File.ReadAllText(Path.Combine(AndroidTreeDir, "VelmoraIAPVersion.cmake"));
        Match Version = Regex.Match(VersionFile, @"set\(VELMORA_IAP_VERSION ([0-9]+)\.([0-9]+)\.([0-9]+)\)");
        if (!Version.Success)
        {
            throw new BuildException("VelmoraIAPVersion.cmake holds no major.minor.patch version");
        }
        string Major = Version.Groups[1].Value;
        string Minor = Version.Groups[2].Value;
        string Patch = Version.Groups[3].Value;
        string Header = File.ReadAllText(Path.Combine(AndroidTreeDir, "VelmoraIAPVersion.h.in"))
            .Replace("@VELMORA_IAP_VERSION_MAJOR@", Major)
            .Replace("@VELMORA_IAP_VERSION_MINOR@", Minor)
            .Replace("@VELMORA_IAP_VERSION_PATCH@", Patch)
            .Replace("@VELMORA_IAP_VERSION_TEXT@", Major + "." + Minor + "." + Patch);
        Directory.CreateDirectory(GeneratedDir);
        // Written only when it changes: a new time stamp would rebuild the module.
        string HeaderPath = Path.Combine(GeneratedDir, "VelmoraIAPVersion.h");
        if (!File.Exists(HeaderPath) || File.ReadAllText(HeaderPath) != Header)
        {
            File.WriteAllText(HeaderPath, Header);
        }
    }
}
