// Plays the build tool for one module rules assembly, as the engine's rules
// loader does: creates the rules object without running a constructor, sets
// the rules file, runs the constructor for a target, and prints what the
// rules registered, paths relative to the plug-in folder. For an Android
// target it then resolves each ABI's link line as the engine's Android
// toolchain does, warning (4.24+) about a library that names no file.
//
//   mono UnrealBuildTool.exe <rules assembly> <Build.cs> <plug-in folder>
//                            Win64|Android Editor|Game [<.uproject>]
//                            [-Architectures=arm64+x64]
//
// Exit status: 0 the rules ran, 3 they stopped the build (BuildException),
// 2 anything else.

using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.Serialization;
#if UE_4_19_OR_LATER
using Tools.DotNETCommon;
#endif

namespace UnrealBuildTool
{
    // The project's ini files: Config/Default<Type>.ini, sections and keys.
    internal static class ConfigFiles
    {
        public static Dictionary<string, string> Read(string Type, string ProjectDir)
        {
            Dictionary<string, string> Values = new Dictionary<string, string>();
            string Ini = ProjectDir == null ? null : Path.Combine(ProjectDir, "Config", "Default" + Type + ".ini");
            if (Ini == null || !File.Exists(Ini))
            {
                return Values;
            }
            string Section = "";
            foreach (string RawLine in File.ReadAllLines(Ini))
            {
                string Line = RawLine.Trim();
                if (Line.StartsWith("[") && Line.EndsWith("]"))
                {
                    Section = Line.Substring(1, Line.Length - 2);
                }
                else if (Line.Contains("=") && !Line.StartsWith(";"))
                {
                    int Equals = Line.IndexOf('=');
                    Values[Section + "|" + Line.Substring(0, Equals).Trim()] = Line.Substring(Equals + 1).Trim();
                }
            }
            return Values;
        }
    }

    public static class RulesLoader
    {
        static readonly string[] AndroidArchitectures = { "arm64-v8a", "armeabi-v7a", "x86", "x86_64" };
        static string PluginDir;

        static string Relative(string FilePath)
        {
            string Full = Path.GetFullPath(FilePath);
            return Full.StartsWith(PluginDir + "/") ? Full.Substring(PluginDir.Length + 1) : Full;
        }

        static void PrintAll(string What, IEnumerable<string> Items)
        {
            foreach (string Item in Items)
            {
                Console.WriteLine("{0}: {1}", What, Relative(Item));
            }
        }

        public static int Main(string[] Args)
        {
            if (Args.Length < 5)
            {
                Console.Error.WriteLine("usage: UnrealBuildTool.exe <rules assembly> <Build.cs> <plug-in folder> Win64|Android Editor|Game [<.uproject>] [-Architectures=a+b]");
                return 2;
            }
            PluginDir = Path.GetFullPath(Args[2]).TrimEnd('/');
#if UE_4_19_OR_LATER
            UnrealTargetPlatform Platform = Args[3] == "Android" ? UnrealTargetPlatform.Android : UnrealTargetPlatform.Win64;
#else
            UnrealTargetPlatform Platform = (UnrealTargetPlatform)Enum.Parse(typeof(UnrealTargetPlatform), Args[3]);
#endif
            TargetType Type = (TargetType)Enum.Parse(typeof(TargetType), Args[4]);
            FileReference Project = null;
            List<string> CommandLineArchitectures = new List<string>();
            foreach (string Arg in Args.Skip(5))
            {
                if (Arg.StartsWith("-Architectures=", StringComparison.OrdinalIgnoreCase))
                {
                    CommandLineArchitectures.AddRange(Arg.Substring("-Architectures=".Length).Split(new[] { '+' }, StringSplitOptions.RemoveEmptyEntries));
                }
                else
                {
                    Project = new FileReference(Arg);
                }
            }
            ReadOnlyTargetRules Target = new ReadOnlyTargetRules("VelmoraGame" + Type, Type, Platform, Project, CommandLineArchitectures);

            Assembly Rules = Assembly.LoadFrom(Args[0]);
            Type RulesType = Rules.GetTypes().Single(T => T.IsSubclassOf(typeof(ModuleRules)));
            ModuleRules Module = (ModuleRules)FormatterServices.GetUninitializedObject(RulesType);
            Module.File = new FileReference(Args[1]);
            try
            {
                RulesType.GetConstructor(new[] { typeof(ReadOnlyTargetRules) }).Invoke(Module, new object[] { Target });
            }
            catch (TargetInvocationException Error)
            {
                if (Error.InnerException is BuildException)
                {
                    Console.WriteLine("BuildException: {0}", Error.InnerException.Message.Replace(PluginDir + "/", ""));
                    return 3;
                }
                Console.WriteLine("Exception: {0}", Error.InnerException);
                return 2;
            }

            Console.WriteLine("Module: {0}", RulesType.Name);
#if UE_4_22_OR_LATER
            Console.WriteLine("bUseUnity: {0}", Module.bUseUnity);
#else
            Console.WriteLine("bUseUnity: {0}", !Module.bFasterWithoutUnity);
#endif
            Console.WriteLine("bEnableExceptions: {0}", Module.bEnableExceptions);
            foreach (string Name in Module.PublicDependencyModuleNames)
            {
                Console.WriteLine("PublicDependencyModuleNames: {0}", Name);
            }
            PrintAll("PublicIncludePaths", Module.PublicIncludePaths);
            PrintAll("PrivateIncludePaths", Module.PrivateIncludePaths);
            PrintAll("ExternalDependencies", Module.ExternalDependencies);
#if UE_4_24_OR_LATER
            List<string> LibraryPaths = Module.PublicSystemLibraryPaths;
            PrintAll("PublicSystemLibraryPaths", LibraryPaths);
#else
            List<string> LibraryPaths = Module.PublicLibraryPaths;
            PrintAll("PublicLibraryPaths", LibraryPaths);
#endif
            foreach (string Library in Module.PublicAdditionalLibraries)
            {
                Console.WriteLine("PublicAdditionalLibraries: {0}", Relative(Library).Length < Library.Length || Path.IsPathRooted(Library) ? Relative(Library) : Library);
            }
            foreach (ReceiptProperty Property in Module.AdditionalPropertiesForReceipt)
            {
                Console.WriteLine("Receipt: {0} {1}", Property.Name, Relative(Property.Value));
            }
            if (Platform == UnrealTargetPlatform.Android)
            {
                PrintLinkLines(Module, LibraryPaths, Project, CommandLineArchitectures);
            }
            return 0;
        }

        // The toolchain builds each architecture that the project's settings
        // select or the command line names (by the engine's own names), and
        // armeabi-v7a when neither names any. Each links the libraries whose
        // path names no other architecture's folder; a bare name is looked up
        // as lib<name>.so in the library folders.
        static void PrintLinkLines(ModuleRules Module, List<string> LibraryPaths, FileReference Project, List<string> CommandLineArchitectures)
        {
            foreach (string Library in Module.PublicAdditionalLibraries)
            {
                if (!(Path.IsPathRooted(Library) && File.Exists(Library)))
                {
#if UE_4_24_OR_LATER
                    Console.WriteLine("WARNING: Library '{0}' was not resolvable to a file when used in Module '{1}', assuming it is a filename and will search library paths for it. This is slow and dependency checking will not work for it. Please update reference to be fully qualified alternatively use PublicSystemLibraryPaths if you do intended to use this slow path to suppress this warning.", Library, Module.GetType().Name);
#endif
                }
            }
            ConfigHierarchy Ini = ConfigCache.ReadHierarchy(ConfigHierarchyType.Engine, Project == null ? null : Project.Directory, UnrealTargetPlatform.Android);
            string[] Settings = { "bBuildForArm64", "bBuildForArmV7", "bBuildForX86", "bBuildForX8664" };
            string[] EngineNames = { "arm64", "armv7", "x86", "x64" };
            List<string> Built = new List<string>();
            for (int i = 0; i < Settings.Length; ++i)
            {
                bool Builds;
                if (Ini.GetBool("/Script/AndroidRuntimeSettings.AndroidRuntimeSettings", Settings[i], out Builds) && Builds
                    || CommandLineArchitectures.Contains(EngineNames[i], StringComparer.OrdinalIgnoreCase))
                {
                    Built.Add(AndroidArchitectures[i]);
                }
            }
            if (Built.Count == 0)
            {
                Built.Add("armeabi-v7a");
            }
            foreach (string Abi in AndroidArchitectures.Where(Built.Contains))
            {
                List<string> Linked = new List<string>();
                foreach (string Library in Module.PublicAdditionalLibraries)
                {
                    if (Path.IsPathRooted(Library))
                    {
                        if (ForArchitecture(Library, Abi) && File.Exists(Library))
                        {
                            Linked.Add(Relative(Library));
                        }
                        continue;
                    }
                    foreach (string Folder in LibraryPaths.Where(F => ForArchitecture(F, Abi)))
                    {
                        string Candidate = Path.Combine(Folder, "lib" + Library + ".so");
                        if (File.Exists(Candidate))
                        {
                            Linked.Add(Relative(Candidate));
                            break;
                        }
                    }
                }
                Console.WriteLine("Link {0}: {1}", Abi, Linked.Count == 0 ? "nothing" : string.Join(" ", Linked));
            }
        }

        static bool ForArchitecture(string FilePath, string Abi)
        {
            string[] Parts = Path.GetFullPath(FilePath).Split('/');
            return !Parts.Any(P => AndroidArchitectures.Contains(P) && P != Abi);
        }
    }
}
