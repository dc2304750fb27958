// Build rules of the VelmoraIAP module, for UE 4.18 to 4.27.
//
// The module compiles the JSON library (json98) and the Base64 codec of the
// Android library's tree unchanged. The plug-in folder carries those shared
// files beside Source/ (see docs/engine-plugin.md). The rules copy them into
// the plug-in's Intermediate/, in two folders: the headers that the module's
// public headers include, which dependent modules see beside Public/, and the
// rest, which only the module sees. Private/SharedJson98.cpp and
// Private/SharedBase64.cpp bring the two units into the module, because the
// engine compiles only the files under the module's own folder.
//
// On Android the module purchases through libVelmoraIAP.so: it links the
// prebuilt library of each ABI the engine builds (the project's settings and
// the build tool's command line) from
// Libraries/Android/<abi>/ (the NDK build of app/src/main/cpp, see
// Libraries/Android/README.md) and hands the packager VelmoraIAP_UPL.xml,
// which puts the libraries and the store's Java wrapper into the APK. A build
// that lacks any of them stops here with a message: a game never ships with
// purchases silently missing.
//
// Forms that newer engines deprecate are chosen by the version symbols the
// engine's rules compiler defines (UE_4_17_OR_LATER up to the engine's own).

using System.Collections.Generic;
using System.IO;
using System.Text.RegularExpressions;
using UnrealBuildTool;

public class VelmoraIAP : ModuleRules
{
    // The ABIs the plug-in ships for, as UE4 and the NDK name them, each with
    // the project setting (Project Settings > Android) that builds it and the
    // engine's own name of it, which UnrealBuildTool's -Architectures= takes.
    static readonly string[][] AndroidAbis = {
        new[] { "arm64-v8a", "bBuildForArm64", "arm64" },
        new[] { "armeabi-v7a", "bBuildForArmV7", "armv7" },
        new[] { "x86", "bBuildForX86", "x86" },
        new[] { "x86_64", "bBuildForX8664", "x64" },
    };
    const string AndroidSettings = "/Script/AndroidRuntimeSettings.AndroidRuntimeSettings";

    // The shared headers that Public/ includes, directly or in turn, each a
    // path under app/src/main/cpp; the copies keep only the file name.
    static readonly string[] PublicSharedFiles = {
        "purchase/include/velmora/BasicListenerRegistration.h",
        "purchase/include/velmora/ExceptionSupport.h",
        "purchase/include/velmora/QueuedListener.h",
        "reconciliation/include/velmora/IAPReconciliationCore.h",
        "records/include/velmora/IAPRecordLists.h",
    };
    // Every other shared file the module's sources include.
    static readonly string[] PrivateSharedFiles = {
        "capi/include/velmora/IAPCInterface.h",
        "records/src/IAPRecordFields.h",
        "common/src/NeverDestroyed.h",
        "common/include/velmora/VelmoraIAPExport.h",
        "base64/src/base64.cpp",
        "base64/include/velmora/base64.h",
        "json98/src/json98.cpp",
        "json98/include/velmora/json98.h",
        "json98/src/json98_decimal.h",
        "json98/src/json98_format.h",
        "json98/src/json98_numbers.h",
        "json98/src/json98_reader.h",
        "json98/src/json98_scan.h",
    };

    public VelmoraIAP(ReadOnlyTargetRules Target) : base(Target)
    {
        PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

        // The shared units keep file-local helpers of their own; compiled one
        // file at a time they cannot meet the module's.
#if UE_4_22_OR_LATER
        bUseUnity = false;
#else
        bFasterWithoutUnity = true;
#endif

        PublicDependencyModuleNames.Add("Core");

        string PluginDir = Path.GetFullPath(Path.Combine(ModuleDirectory, "..", ".."));
        string AndroidTreeDir = Path.Combine(PluginDir, "app", "src", "main", "cpp");
        string IntermediateDir = Path.Combine(PluginDir, "Intermediate");

        string PublicSharedDir = Path.Combine(IntermediateDir, "VelmoraIAPShared", "Public");
        string PrivateSharedDir = Path.Combine(IntermediateDir, "VelmoraIAPShared", "Private");
        CopySharedFiles(AndroidTreeDir, PublicSharedFiles, PublicSharedDir);
        CopySharedFiles(AndroidTreeDir, PrivateSharedFiles, PrivateSharedDir);
        PublicIncludePaths.Add(PublicSharedDir);
        PrivateIncludePaths.Add(PrivateSharedDir);

        // VelmoraIAPVersion.h, which the CMake builds generate, written from
        // the same version file and template; VelmoraIAP.h includes it.
        string GeneratedDir = Path.Combine(IntermediateDir, "VelmoraIAPVersion");
        WriteVersionHeader(AndroidTreeDir, GeneratedDir);
        PublicIncludePaths.Add(GeneratedDir);

        if (Target.Platform == UnrealTargetPlatform.Android)
        {
            AddAndroidLibrary(Target, Path.Combine(PluginDir, "Libraries", "Android"));
        }
    }

    // The ABIs the engine builds: those the project's Android settings
    // select and those the build tool's command line names; where neither
    // names one, armeabi-v7a, as the engine decides.
    static List<string> BuiltAbis(ReadOnlyTargetRules Target)
    {
        ConfigHierarchy Ini = ConfigCache.ReadHierarchy(ConfigHierarchyType.Engine,
            Target.ProjectFile == null ? null : Target.ProjectFile.Directory,
            UnrealTargetPlatform.Android);
        List<string> Abis = new List<string>();
        foreach (string[] Abi in AndroidAbis)
        {
            bool Builds;
            if (Ini.GetBool(AndroidSettings, Abi[1], out Builds) && Builds ||
                NamedOnCommandLine(Target, Abi[2]))
            {
                Abis.Add(Abi[0]);
            }
        }
        if (Abis.Count == 0)
        {
            Abis.Add("armeabi-v7a");
        }
        return Abis;
    }

    static bool NamedOnCommandLine(ReadOnlyTargetRules Target, string EngineName)
    {
        foreach (string Name in Target.AndroidPlatform.Architectures)
        {
            if (string.Equals(Name, EngineName, System.StringComparison.OrdinalIgnoreCase))
            {
                return true;
            }
        }
        return false;
    }

    void AddAndroidLibrary(ReadOnlyTargetRules Target, string LibraryDir)
    {
        foreach (string Abi in BuiltAbis(Target))
        {
            string Library = Path.Combine(LibraryDir, Abi, "libVelmoraIAP.so");
            if (!File.Exists(Library))
            {
                throw new BuildException(
                    "Velmora IAP: {0} is missing. Build libVelmoraIAP.so for {1} with the NDK " +
                    "from app/src/main/cpp (Libraries/Android/README.md); without it the game " +
                    "could not purchase.", Library, Abi);
            }
            // The Android toolchain links each ABI against the library in the
            // folder named for it.
#if UE_4_24_OR_LATER
            PublicAdditionalLibraries.Add(Library);
#else
            PublicLibraryPaths.Add(Path.GetDirectoryName(Library));
#endif
        }
#if !UE_4_24_OR_LATER
        PublicAdditionalLibraries.Add("VelmoraIAP");
#endif
        string Wrapper = Path.Combine(LibraryDir, "velmora-iap-wrapper.jar");
        if (!File.Exists(Wrapper))
        {
            throw new BuildException(
                "Velmora IAP: {0} is missing: put the store's Java wrapper there " +
                "(Libraries/Android/README.md).", Wrapper);
        }

        string PackagingFile = Path.Combine(ModuleDirectory, "VelmoraIAP_UPL.xml");
#if UE_4_19_OR_LATER
        AdditionalPropertiesForReceipt.Add("AndroidPlugin", PackagingFile);
#else
        AdditionalPropertiesForReceipt.Add(new ReceiptProperty("AndroidPlugin", PackagingFile));
#endif
    }

    // Copies the shared files into the module's view of them, each written
    // only when it changed (a new time stamp would rebuild the module), and
    // registers the originals so that a change runs the rules again.
    void CopySharedFiles(string SharedSourceDir, string[] Names, string TargetDir)
    {
        Directory.CreateDirectory(TargetDir);
        foreach (string Name in Names)
        {
            string Source = Path.Combine(SharedSourceDir, Name.Replace('/', Path.DirectorySeparatorChar));
            if (!File.Exists(Source))
            {
                throw new BuildException(
                    "Velmora IAP: {0} is missing: the plug-in folder carries the shared sources " +
                    "under app/src/main/cpp (docs/engine-plugin.md).", Source);
            }
            WriteIfChanged(Path.Combine(TargetDir, Path.GetFileName(Source)), File.ReadAllText(Source));
            ExternalDependencies.Add(Source);
        }
    }

    void WriteVersionHeader(string AndroidTreeDir, string GeneratedDir)
    {
        string VersionPath = Path.Combine(AndroidTreeDir, "VelmoraIAPVersion.cmake");
        string TemplatePath = Path.Combine(AndroidTreeDir, "VelmoraIAPVersion.h.in");
        ExternalDependencies.Add(VersionPath);
        ExternalDependencies.Add(TemplatePath);
        Match Version = Regex.Match(File.ReadAllText(VersionPath),
            @"set\(VELMORA_IAP_VERSION ([0-9]+)\.([0-9]+)\.([0-9]+)\)");
        if (!Version.Success)
        {
            throw new BuildException("VelmoraIAPVersion.cmake holds no major.minor.patch version");
        }
        string Major = Version.Groups[1].Value;
        string Minor = Version.Groups[2].Value;
        string Patch = Version.Groups[3].Value;
        string Header = File.ReadAllText(TemplatePath)
            .Replace("@VELMORA_IAP_VERSION_MAJOR@", Major)
            .Replace("@VELMORA_IAP_VERSION_MINOR@", Minor)
            .Replace("@VELMORA_IAP_VERSION_PATCH@", Patch)
            .Replace("@VELMORA_IAP_VERSION_TEXT@", Major + "." + Minor + "." + Patch);
        Directory.CreateDirectory(GeneratedDir);
        WriteIfChanged(Path.Combine(GeneratedDir, "VelmoraIAPVersion.h"), Header);
    }

    static void WriteIfChanged(string FilePath, string Text)
    {
        if (!File.Exists(FilePath) || File.ReadAllText(FilePath) != Text)
        {
            File.WriteAllText(FilePath, Text);
        }
    }
}
