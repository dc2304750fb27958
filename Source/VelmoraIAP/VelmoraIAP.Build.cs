// Build rules of the VelmoraIAP module.
//
// The module compiles the JSON library (json98) and the Base64 codec of the
// Android library's tree unchanged. The plug-in folder carries that tree beside
// Source/ (see docs/engine-plugin.md); Private/SharedJson98.cpp and
// Private/SharedBase64.cpp bring the two units into the module, because the
// engine compiles only the files under the module's own folder. The records'
// lists and conversions (IAPRecordLists.h, IAPRecordFields.h) are headers.

using System.IO;
using System.Text.RegularExpressions;
using UnrealBuildTool;

public class VelmoraIAP : ModuleRules
{
    public VelmoraIAP(ReadOnlyTargetRules Target) : base(Target)
    {
        PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

        // The shared units keep file-local helpers of their own; compiled one
        // file at a time they cannot meet the module's.
        bFasterWithoutUnity = true;

        PublicDependencyModuleNames.Add("Core");

        string SharedSourceDir = Path.GetFullPath(
            Path.Combine(ModuleDirectory, "..", "..", "app", "src", "main", "cpp", "src"));
        // Public: the records' header declares their members from the shared
        // lists (IAPRecordLists.h).
        PublicIncludePaths.Add(SharedSourceDir);

        // VelmoraIAPVersion.h, which the CMake builds generate, written from
        // the same version file and template into the plug-in's Intermediate/.
        string GeneratedDir = Path.GetFullPath(
            Path.Combine(ModuleDirectory, "..", "..", "Intermediate", "VelmoraIAPVersion"));
        WriteVersionHeader(Path.GetDirectoryName(SharedSourceDir), GeneratedDir);
        PublicIncludePaths.Add(GeneratedDir);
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
