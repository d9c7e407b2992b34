# help2man fills the usage block into one paragraph and bolds some options in
# it; each usage of lemvo-cli --help stands on its own line, in plain type.
/^\.SS "Usage:"/,/^\.PP/{
  /^lemvo\\-cli /{
    s/\\f[BR]//g
    a\
.br
  }
}
