#pragma once
// Finding a program's data folder at start, wherever the program was put.
//
// Looked for in this order:
//  1. a folder the operator names: on the command line, else in the environment variable
//     QZ_DATA_DIR; it must exist. A relative name is taken from the working folder.
//  2. a folder `data` beside the executable: a build tree, or a program folder copied whole.
//  3. the operator's own folder, $XDG_DATA_HOME/<program> (~/.local/share/<program> when that
//     is unset or relative). It is made when missing and given each shipped default it lacks
//     from <prefix>/share/<program>/data, <prefix> being the folder above the executable's
//     (an installed program is <prefix>/bin/<program>). The operator's files are written there,
//     never under the prefix.
// Nothing here runs a command; the names are only used as paths.
#include <string>

//! What the search looks at. fromProcess fills it from the running process.
struct ofDataFolderSearch {
    std::string given;         //!< the folder named on the command line; empty: none
    std::string environment;   //!< QZ_DATA_DIR's value; empty: unset
    std::string executable;    //!< the program file, absolute, links resolved; empty: unknown
    std::string workingFolder; //!< where relative names are taken from
    std::string dataHome;      //!< XDG_DATA_HOME; used only when absolute
    std::string home;          //!< the operator's home folder; used only when absolute
    std::string program;       //!< the program's name: the folder's name under the data homes

    //! This process: its environment, /proc/self/exe, the working folder, the account's home
    //! when HOME is unset.
    static ofDataFolderSearch fromProcess(const std::string& program, const std::string& given);
};

//! The folder chosen, or why there is none.
struct ofDataFolder {
    std::string root;   //!< absolute; empty when there is none
    std::string origin; //!< where it came from, for the program's log line
    std::string error;  //!< why there is none (the named folder does not exist, no home, ...)
    int seeded = 0;     //!< shipped defaults copied into the operator's folder by this search
};

//! Looks for the data folder; may make and seed the operator's folder (a failed copy logs one
//! warning line and the search goes on). Does not set the kit's data root.
ofDataFolder ofFindDataFolder(const ofDataFolderSearch& search);
