# fish completion for voltranectl: commands, options, and job names asked from the running
# scheduler (or read from the files).
function __voltranectl_jobs
    set -l registry
    set -l tokens (commandline -opc)
    if set -l i (contains -i -- --registry $tokens)
        set registry --registry $tokens[(math $i + 1)]
    end
    voltranectl $registry list --names 2>/dev/null
end

set -l commands status list next run hold release reload history output check
complete -c voltranectl -f
complete -c voltranectl -l registry -r -F -d 'the registry file'
complete -c voltranectl -l json -d 'one JSON document on standard output'
complete -c voltranectl -l help -d 'show the commands'
complete -c voltranectl -l version -d 'show the version'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a status -d 'which scheduler runs'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a list -d 'one line per job'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a next -d 'the next starts'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a run -d 'start a job now'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a hold -d 'put a job on hold'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a release -d 'take a job off hold'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a reload -d 'read settings and jobs again'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a history -d 'runs newest first'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a output -d 'the captured output of a run'
complete -c voltranectl -n "not __fish_seen_subcommand_from $commands" -a check -d 'find problems in a job list file'
complete -c voltranectl -n "__fish_seen_subcommand_from run hold release history output" -a '(__voltranectl_jobs)'
complete -c voltranectl -n "__fish_seen_subcommand_from history" -l limit -r -d 'how many runs'
complete -c voltranectl -n "__fish_seen_subcommand_from output" -l run -r -d 'the run id'
complete -c voltranectl -n "__fish_seen_subcommand_from list" -l all -d 'on-demand and held jobs too'
complete -c voltranectl -n "__fish_seen_subcommand_from list" -l names -d 'only the names'
complete -c voltranectl -n "__fish_seen_subcommand_from check" -F
